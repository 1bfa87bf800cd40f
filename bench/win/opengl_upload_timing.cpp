// What the OpenGL atlas costs the game, measured under Wine with its real opengl32 (llvmpipe):
//   1. a glBindTexture that finds N new glyphs queued and two recorded font textures: the bytes
//      the driver receives and the time, ours (the changed rows of each texture) against
//      re-specifying both textures with the whole atlas at every such bind;
//   2. a glBindTexture with nothing queued: the hooked call against the unhooked one (the hook
//      record's trampoline), with two recorded textures up to date.
// The bytes are counted by detours placed beneath the module on glTexImage2D and glTexSubImage2D,
// so they count what reaches the driver whoever calls. Not a test: run it under Wine and read the
// figures (scripts/bench.sh --wine).
#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/game/render_opengl.h"
#include "fixtures/generators/texture_forge.h"
#include "glyphs/glyph_cache_lock.h"
#include "glyphs/glyph_code.h"
#include "glyphs/glyph_font.h"
#include "glyphs/glyph_sheet_builder.h"
#include "graphics/graphics_bootstrap.h"
#include "graphics/opengl/gl_handlers.h"
#include "hooking/hook_table.h"
#include "startup/module_objects.h"
#include "support/temp_dir.h"

namespace {

constexpr uint32_t kFontKey = 0xD066DF1D;
constexpr GLsizei kFontWidth = 256, kFontHeight = 128;

// --- the driver's side: bytes received --------------------------------------------------------

uint64_t g_bytes = 0;

struct UploadArgs {
  uint32_t head[3];
  GLsizei width;
  GLsizei height;
};
struct SubUploadArgs {
  uint32_t head[4];
  GLsizei width;
  GLsizei height;
};

void __stdcall CountImage(HookRecord* record, RegisterContext* context) {
  const auto* args = reinterpret_cast<const UploadArgs*>(context->args);
  g_bytes += uint64_t(args->width) * args->height * 4;
  CallOriginal(record, context);
}

void __stdcall CountSubImage(HookRecord* record, RegisterContext* context) {
  const auto* args = reinterpret_cast<const SubUploadArgs*>(context->args);
  g_bytes += uint64_t(args->width) * args->height * 4;
  CallOriginal(record, context);
}

// --- timing -----------------------------------------------------------------------------------

double Now() {
  LARGE_INTEGER counter, frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void* OpenGl32(const char* name) { return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("opengl32.dll"), name)); }

template <typename Function>
Function Unhooked(const char* name, HookHandler handler) {
  HookRecord* record = FindOrCreateHookRecord(Module().hookRegistry, OpenGl32(name), handler);
  return reinterpret_cast<Function>(record->trampoline);
}

// Queues `count` glyphs the cache has not held yet: the sheet's cells in order.
void QueueNewGlyphs(int count) {
  static uint32_t cell = 0;
  GlyphCoords coords{};
  for (int i = 0; i < count; ++i, ++cell) {
    TryLookupGlyph(Module().glyphCacheLock, Module().fonts.First(), GlyphCodeAtSheetCell(cell / 190, cell % 190), &coords);
  }
}

}  // namespace

int main() {
  const std::string folder = ProgramFolder();
  const std::vector<uint8_t> sheet = BuildGlyphFontFileFromCells(12, 12, SelfDescribingGlyphPixel);
  WriteWholeFile(folder + "\\QX_Dat.d02", std::string(sheet.begin(), sheet.end()));

  // Beneath the module: the counting detours first, then the module's start.
  static HookRegistry driver;
  if (HookTarget(driver, OpenGl32("glTexImage2D"), CountImage, 9) != HookStatus::kInstalled ||
      HookTarget(driver, OpenGl32("glTexSubImage2D"), CountSubImage, 9) != HookStatus::kInstalled) {
    std::printf("counting detours failed\n");
    return 1;
  }
  ModuleObjects& objects = Module();
  objects.fonts.Add(LoadGlyphFont((folder + "\\QX_Dat.d02").c_str()));
  DeleteFileA((folder + "\\QX_Dat.d02").c_str());
  if (objects.fonts.First() == nullptr) return 1;
  objects.fontTextureKeys.Insert(kFontKey, objects.fonts.First());
  std::snprintf(objects.moduleFolder, sizeof objects.moduleFolder, "%s", folder.c_str());
  objects.replacementFiles.Start(objects.moduleFolder);
  RunGraphicsBootstrap(objects.hookRegistry, objects.deviceCreation, objects.d3d9, objects.d3d11, objects.openGl);

  GameRendererGl renderer;
  if (!renderer.Create()) {
    std::printf("no GL context\n");
    return 1;
  }
  std::vector<uint8_t> font(size_t{kFontWidth} * kFontHeight * 4, 0x5A);
  ForgeTextureKey(&font, kFontWidth * 4, kFontKey);
  const GLuint textures[2] = {
      GameRendererGl::CreateFilledTexture(kFontWidth, kFontHeight, GL_RGBA, GL_UNSIGNED_BYTE, font.data(),
                                          GameRendererGl::Fill::kImage),
      GameRendererGl::CreateFilledTexture(kFontWidth, kFontHeight, GL_RGBA, GL_UNSIGNED_BYTE, font.data(),
                                          GameRendererGl::Fill::kImage),
  };
  const std::vector<uint8_t> small(4 * 4 * 4, 1);
  const GLuint other =
      GameRendererGl::CreateFilledTexture(4, 4, GL_RGBA, GL_UNSIGNED_BYTE, small.data(), GameRendererGl::Fill::kImage);
  glBindTexture(GL_TEXTURE_2D, other);
  glFinish();

  auto bindUnhooked = Unhooked<decltype(&glBindTexture)>("glBindTexture", BindTextureHandler);
  auto texImageUnhooked = Unhooked<decltype(&glTexImage2D)>("glTexImage2D", TexImage2DHandler);
  const uint8_t* atlas = objects.fonts.First()->atlas.Pixels();

  std::printf("bind with N new glyphs queued, two recorded textures (best of 5 rounds)\n");
  std::printf("(ours bytes: the fewest of the rounds; the most, when the new cells crossed into another row of\n"
              " cells, in brackets)\n");
  std::printf("%5s %24s %14s %9s %12s %12s %8s\n", "N", "ours bytes", "whole bytes", "ratio", "ours ms", "whole ms",
              "ratio");
  for (int n : {1, 10, 100}) {
    double ours = 1e30, whole = 1e30;
    uint64_t oursBytes = 0, oursMost = 0, wholeBytes = 0;
    for (int round = 0; round < 5; ++round) {
      QueueNewGlyphs(n);
      g_bytes = 0;
      double start = Now();
      glBindTexture(GL_TEXTURE_2D, other);
      glFinish();
      ours = std::min(ours, Now() - start);
      oursBytes = round == 0 ? g_bytes : std::min(oursBytes, g_bytes);
      oursMost = std::max(oursMost, g_bytes);

      // The baseline: every recorded texture specified anew with the whole atlas, bound back after.
      QueueNewGlyphs(n);
      {
        GlyphCacheLockTry held(objects.glyphCacheLock);
        DrainPendingGlyphs(objects.fonts.First());  // the same CPU work as ours
      }
      g_bytes = 0;
      start = Now();
      for (GLuint texture : textures) {
        bindUnhooked(GL_TEXTURE_2D, texture);
        texImageUnhooked(GL_TEXTURE_2D, 0, GL_RGBA8, 2048, 4096, 0, GL_BGRA, GL_UNSIGNED_BYTE, atlas);
      }
      bindUnhooked(GL_TEXTURE_2D, other);
      glFinish();
      whole = std::min(whole, Now() - start);
      wholeBytes = g_bytes;
      glBindTexture(GL_TEXTURE_2D, other);  // the textures hold the atlas again as the module knows it
    }
    std::printf("%5d %12llu (%9llu) %14llu %8.1fx %12.3f %12.3f %7.1fx\n", n,
                static_cast<unsigned long long>(oursBytes), static_cast<unsigned long long>(oursMost),
                static_cast<unsigned long long>(wholeBytes), double(wholeBytes) / double(oursBytes ? oursBytes : 1),
                ours * 1e3, whole * 1e3, whole / ours);
  }

  // Nothing queued: what the hook adds to a bind. Alternating two textures, as a game does.
  constexpr int kBinds = 2000;
  double hooked = 1e30, unhooked = 1e30;
  for (int round = 0; round < 7; ++round) {
    double start = Now();
    for (int i = 0; i < kBinds; ++i) bindUnhooked(GL_TEXTURE_2D, textures[i & 1]);
    unhooked = std::min(unhooked, Now() - start);
    start = Now();
    for (int i = 0; i < kBinds; ++i) glBindTexture(GL_TEXTURE_2D, textures[i & 1]);
    hooked = std::min(hooked, Now() - start);
  }
  std::printf("\nbind with nothing queued (best of 7 rounds of %d binds)\n", kBinds);
  std::printf("unhooked (trampoline) %9.3f us per call\n", unhooked / kBinds * 1e6);
  std::printf("hooked                %9.3f us per call\n", hooked / kBinds * 1e6);
  std::printf("ratio                 %9.2fx\n", hooked / unhooked);
  return 0;
}
