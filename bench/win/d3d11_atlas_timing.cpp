// The Direct3D 11 atlas under Wine's real d3d11, the module attached with the full-size data set
// (24 x 24 glyph cells):
//  1. what one drain of N new glyphs sends to the atlas texture (bytes through UpdateSubresource,
//     counted at the context's method table) and costs, against mapping the whole atlas with
//     WRITE_DISCARD and copying all of it once per glyph (N x 32 MiB);
//  2. what a hooked PSSetShaderResources adds when no glyph is queued, against the same call
//     through the hook record's trampoline (the unhooked method), for no view, a plain view and a
//     view of the font texture (which binds the atlas instead); beside it, for scale, what a hook
//     that only passes through adds to PSSetShader.
// Uploads are timed to completion (an event query), since the runtime may finish them later.
// Not a test: run it under Wine and read the figures.
#include <windows.h>
#include <d3d11.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/win/full_data_set.h"
#include "bench/win/queued_glyphs.h"
#include "fixtures/generators/texture_forge.h"
#include "glyphs/glyph_cache_lock.h"
#include "glyphs/glyph_font.h"
#include "graphics/d3d11/d3d11_handlers.h"
#include "hooking/pass_through_handler.h"
#include "graphics/method_hooks.h"
#include "graphics/module_work.h"
#include "startup/module_objects.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

constexpr uint32_t kFontKey = 0xD066DF1D;  // start-up registers it for the font
constexpr uint32_t kUpdateSubresourceSlot = 48;

double Now() { return NowMilliseconds() / 1000.0; }

// Waits until the context has carried out everything issued so far.
void Finish(ID3D11Device* device, ID3D11DeviceContext* context) {
  D3D11_QUERY_DESC desc{D3D11_QUERY_EVENT, 0};
  ID3D11Query* query = nullptr;
  if (FAILED(device->CreateQuery(&desc, &query))) return;
  context->End(query);
  BOOL done = FALSE;
  while (context->GetData(query, &done, sizeof done, 0) != S_OK || !done) Sleep(0);
  query->Release();
}

// Counts the bytes every UpdateSubresource reads, by standing in the context's method table.
using UpdateSubresourceFn = void(STDMETHODCALLTYPE*)(ID3D11DeviceContext*, ID3D11Resource*, UINT, const D3D11_BOX*,
                                                      const void*, UINT, UINT);
UpdateSubresourceFn g_update = nullptr;
uint64_t g_bytesSent = 0;
uint32_t g_updates = 0;

void STDMETHODCALLTYPE CountingUpdateSubresource(ID3D11DeviceContext* context, ID3D11Resource* resource, UINT index,
                                                 const D3D11_BOX* box, const void* data, UINT rowPitch,
                                                 UINT depthPitch) {
  if (box != nullptr) g_bytesSent += uint64_t{box->bottom - box->top} * rowPitch;
  ++g_updates;
  g_update(context, resource, index, box, data, rowPitch, depthPitch);
}

void SetSlot(void* object, uint32_t slot, void* function) {
  void** table = *static_cast<void***>(object);
  DWORD previous = 0;
  VirtualProtect(&table[slot], sizeof(void*), PAGE_READWRITE, &previous);
  table[slot] = function;
  VirtualProtect(&table[slot], sizeof(void*), previous, &previous);
}

ID3D11Texture2D* CreateTexture(ID3D11Device* device, UINT width, UINT height, DXGI_FORMAT format, D3D11_USAGE usage,
                               const void* data, UINT pitch) {
  D3D11_TEXTURE2D_DESC desc{width, height, 1, 1, format, {1, 0}, usage, D3D11_BIND_SHADER_RESOURCE,
                            usage == D3D11_USAGE_DYNAMIC ? UINT{D3D11_CPU_ACCESS_WRITE} : 0u, 0};
  const D3D11_SUBRESOURCE_DATA initial{data, pitch, 0};
  ID3D11Texture2D* texture = nullptr;
  device->CreateTexture2D(&desc, data != nullptr ? &initial : nullptr, &texture);
  return texture;
}

// The way that uploads everything once per glyph: the whole atlas mapped with WRITE_DISCARD and
// copied in, one time. Best of three.
double WholeAtlasUpload(ID3D11Device* device, ID3D11DeviceContext* context, const GlyphFont& font) {
  ModuleWorkScope notTheGame;  // the module's hooks stand back
  ID3D11Texture2D* atlas =
      CreateTexture(device, kAtlasWidth, kAtlasHeight, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_USAGE_DYNAMIC, nullptr, 0);
  if (atlas == nullptr) return 0;
  double best = 1e30;
  for (int round = 0; round < 3; ++round) {
    const double start = Now();
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (SUCCEEDED(context->Map(atlas, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
      for (uint32_t row = 0; row < kAtlasHeight; ++row) {
        std::memcpy(static_cast<uint8_t*>(mapped.pData) + size_t{row} * mapped.RowPitch,
                    font.atlas.Pixels() + size_t{row} * CpuAtlas::kPitch, CpuAtlas::kPitch);
      }
      context->Unmap(atlas, 0);
    }
    Finish(device, context);
    best = std::min(best, Now() - start);
  }
  atlas->Release();
  return best;
}

using PSSetShaderResourcesFn = void(STDMETHODCALLTYPE*)(ID3D11DeviceContext*, UINT, UINT,
                                                         ID3D11ShaderResourceView* const*);
using PSSetShaderFn = void(STDMETHODCALLTYPE*)(ID3D11DeviceContext*, ID3D11PixelShader*, ID3D11ClassInstance* const*,
                                                UINT);

// Nanoseconds per call, best of several rounds.
template <typename Call>
double NanosecondsPerCall(Call call) {
  constexpr int kCalls = 20000;
  double best = 1e30;
  for (int round = 0; round < 7; ++round) {
    const double start = Now();
    for (int i = 0; i < kCalls; ++i) call();
    best = std::min(best, (Now() - start) / kCalls);
  }
  return best * 1e9;
}

// The method as the game calls it (hooked) and as the hook record's trampoline runs it.
template <typename Method>
struct HookedAndNot {
  Method hooked;
  Method unhooked;
};

template <typename Method>
HookedAndNot<Method> MethodOf(void* object, uint32_t slot, HookHandler handler) {
  void* method = MethodAt(object, slot);
  HookRecord* record = FindOrCreateHookRecord(Module().hookRegistry, method, handler);
  return {reinterpret_cast<Method>(method), reinterpret_cast<Method>(reinterpret_cast<void*>(record->trampoline))};
}

void PrintRow(const char* what, double unhooked, double hooked) {
  std::printf("%-34s %10.0f %10.0f %8.2f\n", what, unhooked, hooked, hooked / unhooked);
}

}  // namespace

int main() {
  const FullDataSet data = WriteFullDataSet();
  DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
  RemoveFullDataSet(data);
  GlyphFont* font = Module().fonts.First();
  if (font == nullptr) return std::printf("font not loaded\n"), 1;

  ID3D11Device* device = nullptr;
  ID3D11DeviceContext* context = nullptr;
  const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_0};
  if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, levels, 2, D3D11_SDK_VERSION, &device,
                               nullptr, &context))) {
    return std::printf("no device\n"), 1;
  }

  // The game's font texture and its view (a view of the atlas), and a plain texture's view.
  std::vector<uint8_t> fontData(256 * 128 * 4, 0x5A);
  ForgeTextureKey(&fontData, 256 * 4, kFontKey);
  ID3D11Texture2D* fontTexture =
      CreateTexture(device, 256, 128, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_USAGE_DEFAULT, fontData.data(), 256 * 4);
  ID3D11Texture2D* plainTexture = CreateTexture(device, 64, 64, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_USAGE_DEFAULT,
                                                std::vector<uint8_t>(64 * 64 * 4, 1).data(), 64 * 4);
  ID3D11ShaderResourceView *fontView = nullptr, *plainView = nullptr;
  device->CreateShaderResourceView(fontTexture, nullptr, &fontView);
  device->CreateShaderResourceView(plainTexture, nullptr, &plainView);
  if (fontView == nullptr || plainView == nullptr) return std::printf("no views\n"), 1;
  context->PSSetShaderResources(0, 1, &fontView);  // the atlas is current
  Finish(device, context);

  std::printf("glyph cells %ux%u; atlas %ux%u B8G8R8A8 (32 MiB)\n", font->sheet.CellWidth(), font->sheet.CellHeight(),
              kAtlasWidth, kAtlasHeight);
  const double whole = WholeAtlasUpload(device, context, *font);
  std::printf("whole-atlas upload (map WRITE_DISCARD + copy 32 MiB): %.1f ms\n", whole * 1e3);

  g_update = reinterpret_cast<UpdateSubresourceFn>(MethodAt(context, kUpdateSubresourceSlot));
  SetSlot(context, kUpdateSubresourceSlot, reinterpret_cast<void*>(&CountingUpdateSubresource));
  QueueNewGlyphs(font, 1);  // a first drain, so that no first-use cost is counted below
  context->PSSetShaderResources(0, 1, &fontView);
  Finish(device, context);
  // Start-up filled the cache with the dictionary's characters, so new glyphs evict cells all over
  // the atlas; after a reset new glyphs take neighbouring cells.
  for (const bool full : {true, false}) {
    if (!full) {
      GlyphCacheLock& lock = Module().glyphCacheLock;
      while (!lock.TryEnter()) Sleep(0);
      ResetGlyphCache(font);
      lock.Leave();
      QueueNewGlyphs(font, 1);
      context->PSSetShaderResources(0, 1, &fontView);  // the cleared atlas goes out once
      Finish(device, context);
    }
    std::printf("\n%s cache (3 drains each: the most bytes, the least time)\n", full ? "a full" : "a fresh");
    std::printf("%6s %14s %16s %10s %8s %10s %10s\n", "glyphs", "bytes sent", "once per glyph", "ratio", "updates",
                "time (ms)", "time ratio");
    for (uint32_t count : {1u, 10u, 100u}) {
      uint64_t bytes = 0;
      uint32_t updates = 0;
      double ours = 1e30;
      for (int round = 0; round < 3; ++round) {
        QueueNewGlyphs(font, static_cast<int>(count));
        g_bytesSent = 0;
        g_updates = 0;
        const double start = Now();
        context->PSSetShaderResources(0, 1, &fontView);
        Finish(device, context);
        ours = std::min(ours, Now() - start);
        bytes = std::max(bytes, g_bytesSent);
        updates = std::max(updates, g_updates);
      }
      const uint64_t oncePerGlyph = uint64_t{count} * CpuAtlas::kBytes;
      std::printf("%6u %14llu %16llu %10.5f %8u %10.2f %10.5f\n", count, static_cast<unsigned long long>(bytes),
                  static_cast<unsigned long long>(oncePerGlyph),
                  static_cast<double>(bytes) / static_cast<double>(oncePerGlyph), updates, ours * 1e3,
                  ours / (count * whole));
    }
  }
  SetSlot(context, kUpdateSubresourceSlot, reinterpret_cast<void*>(g_update));

  const auto bind = MethodOf<PSSetShaderResourcesFn>(context, 8, PSSetShaderResourcesHandler);
  std::printf("\n%-34s %10s %10s %8s\n", "nothing queued (ns/call, emulated)", "unhooked", "hooked", "ratio");
  for (auto [what, view] : {std::pair{"PSSetShaderResources, no view", static_cast<ID3D11ShaderResourceView*>(nullptr)},
                            std::pair{"PSSetShaderResources, plain view", plainView},
                            std::pair{"PSSetShaderResources, font view", fontView}}) {
    const UINT count = view != nullptr ? 1 : 0;
    const double unhooked = NanosecondsPerCall([&] { bind.unhooked(context, 0, count, &view); });
    const double hooked = NanosecondsPerCall([&] { bind.hooked(context, 0, count, &view); });
    PrintRow(what, unhooked, hooked);
  }
  const auto setShader = MethodOf<PSSetShaderFn>(context, 9, PassThroughHandler);
  PrintRow("PSSetShader, pass-through hook",
           NanosecondsPerCall([&] { setShader.unhooked(context, nullptr, nullptr, 0); }),
           NanosecondsPerCall([&] { setShader.hooked(context, nullptr, nullptr, 0); }));
  return 0;
}
