// The start-up pass: each step brings one subsystem up, in a fixed order. A failed step leaves
// its own feature off and the others working; nothing is reported.
#include <windows.h>

#include <cstdio>

#include "gametext/game_text_handlers.h"
#include "glyphs/glyph_font.h"
#include "graphics/graphics_bootstrap.h"
#include "hooking/run_handler.h"
#include "scanner/signature_scanner.h"
#include "startup/globals.h"
#include "startup/startup.h"

namespace {

// The game's own font textures, recognised by their texture keys.
constexpr uint32_t kFontTextureKeys[] = {0xD066DF1D, 0x71EA04FB};

struct GameHookRow {
  const char* signature;
  HookHandler handler;
  uint32_t argCount;
};

const GameHookRow kGameHooks[] = {
    {"55 8B EC 33 D2 83 EC 30 39 51 04 75 08 32 C0 8B", GameStringHandler, 2},
    {"55 8B EC 8B 45 08 85 C0 75 09 B8 FF FF 00 00 5D", GlyphWidthHandler, 3},
    {"55 8B EC 8B 41 10 53 56 57 33 FF 85 C0 75 04 33", GlyphTexCoordHandler, 2},
};

void RegisterFontTextureKeys() {
  for (uint32_t key : kFontTextureKeys) {
    if (FontList != nullptr) g_fontTextureKeys.Insert(key, FontList);  // an existing key keeps its font
  }
}

void HookGameFunctions() {
  HANDLE process = GetCurrentProcess();
  for (const GameHookRow& row : kGameHooks) {
    uintptr_t address = 0;
    if (!SignatureScanner::FindSignature(process, row.signature, &address)) continue;
    HookTarget(reinterpret_cast<void*>(address), row.handler, row.argCount);
  }
}

}  // namespace

void RunStartup(HINSTANCE module) {
  char path[1024];

  // 1. The start-up file helper gets an empty (not absent) log name: no log is ever written.
  g_startupFileIo.SetLogFileName("");

  // 2. The dictionary. A missing or bad file leaves it empty; the game then keeps its own text.
  std::snprintf(path, sizeof path, "%s\\QX_Dat.d12", ModuleFolder);
  g_dictionary.LoadFromTXTFileA(path);

  // 3. The glyph font; without it no Chinese glyph is drawn, and everything else still works.
  std::snprintf(path, sizeof path, "%s\\QX_Dat.d02", ModuleFolder);
  LoadGlyphFont(path);

  // 4. The font texture keys, registered before the graphics hooks exist: their handlers read the
  //    map without a lock, so it must be complete before the first of them can run.
  RegisterFontTextureKeys();

  // 5. Graphics: the glyph cache lock, then the runtime entry points.
  RunGraphicsBootstrap(module);

  // 6. Every character the translations use, cached and queued for the atlas before the game draws.
  PreloadDictionaryGlyphs();

  // 7. The game's own text functions, last: from here on the system is live.
  HookGameFunctions();
}
