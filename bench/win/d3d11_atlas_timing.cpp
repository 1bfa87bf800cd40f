// What the Direct3D 11 side costs a frame, under Wine's real d3d11, the module attached with the
// full-size data set (24 x 24 glyph cells), each row ours against the unhooked call in one run:
//  1. the calls a frame makes thousands of times: Map and Unmap of a dynamic constant buffer,
//     UpdateSubresource of a buffer, PSSetShaderResources with no view, an ordinary view and the
//     font texture's view (bound as the atlas), and PSSetShader (a hook that only passes through).
//     The unhooked call is the same method through its hook record's trampoline;
//  2. a 256 x 256 RGBA texture refilled with new data through UpdateSubresource, no replacement file
//     anywhere: what the module adds beyond one CRC-32 of the bytes the texture key covers, as a
//     share of the unhooked upload;
//  3. what a drain of N new glyphs sends to the atlas texture (bytes through UpdateSubresource,
//     counted at the context's method table) and costs, and what a new atlas's filling sends,
//     against mapping the whole atlas with WRITE_DISCARD and copying all of it.
// Per-call figures are medians of rounds that take turns between ours and the unhooked call;
// uploads are timed to completion (an event query), since the runtime may finish them later.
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
#include "graphics/d3d11/d3d11_method_slots.h"
#include "graphics/method_hooks.h"
#include "graphics/module_work.h"
#include "startup/module_objects.h"
#include "textures/texture_hasher.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

constexpr uint32_t kFontKey = 0xD066DF1D;  // start-up registers it for the font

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

ID3D11Buffer* CreateBuffer(ID3D11Device* device, D3D11_USAGE usage) {
  D3D11_BUFFER_DESC desc{256, usage, D3D11_BIND_CONSTANT_BUFFER,
                         usage == D3D11_USAGE_DYNAMIC ? UINT{D3D11_CPU_ACCESS_WRITE} : 0u, 0, 0};
  ID3D11Buffer* buffer = nullptr;
  device->CreateBuffer(&desc, nullptr, &buffer);
  return buffer;
}

// The way that uploads everything once per glyph: the whole atlas mapped with WRITE_DISCARD and
// copied in. Median of three.
double WholeAtlasUpload(ID3D11Device* device, ID3D11DeviceContext* context) {
  ModuleWorkScope notTheGame;  // the module's hooks stand back
  ID3D11Texture2D* atlas =
      CreateTexture(device, kAtlasWidth, kAtlasHeight, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_USAGE_DYNAMIC, nullptr, 0);
  if (atlas == nullptr) return 0;
  const std::vector<uint8_t> pixels(size_t{kAtlasWidth} * 4 * kAtlasHeight, 0x5A);
  std::vector<double> times;
  for (int round = 0; round < 3; ++round) {
    const double start = Now();
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (SUCCEEDED(context->Map(atlas, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
      for (uint32_t row = 0; row < kAtlasHeight; ++row) {
        std::memcpy(static_cast<uint8_t*>(mapped.pData) + size_t{row} * mapped.RowPitch,
                    pixels.data() + size_t{row} * kAtlasWidth * 4, kAtlasWidth * 4);
      }
      context->Unmap(atlas, 0);
    }
    Finish(device, context);
    times.push_back(Now() - start);
  }
  atlas->Release();
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Nanoseconds per call of `ours` and of `theirs`, medians of rounds taken in turns.
struct PerCall {
  double theirs;
  double ours;
};
// Many short rounds: the machine is shared, and a round another process interrupts is an outlier
// the median leaves out.
template <typename Theirs, typename Ours>
PerCall NanosecondsPerCall(int calls, int rounds, Theirs theirs, Ours ours) {
  std::vector<double> theirTimes, ourTimes;
  for (int round = 0; round < rounds; ++round) {
    double start = Now();
    for (int i = 0; i < calls; ++i) theirs();
    theirTimes.push_back((Now() - start) / calls * 1e9);
    start = Now();
    for (int i = 0; i < calls; ++i) ours();
    ourTimes.push_back((Now() - start) / calls * 1e9);
  }
  return {Median(theirTimes), Median(ourTimes)};
}

// The method as the game calls it (hooked) and as its hook record's trampoline runs it.
template <typename Fn>
struct HookedAndNot {
  Fn hooked;
  Fn unhooked;
};

template <typename Fn>
HookedAndNot<Fn> MethodOf(void* object, MethodSlot slot, typename TypedHook<Fn>::Handler handler) {
  void* method = MethodAt(object, slot);
  HookRecord* record = FindOrCreateTypedHookRecord<Fn>(Module().hookRegistry, method, handler);
  return {reinterpret_cast<Fn>(method), Original<Fn>(record)};
}

void PrintRow(const char* what, const PerCall& time) {
  std::printf("%-42s %10.1f %10.1f %8.2f\n", what, time.theirs, time.ours, time.ours / time.theirs);
}

void PerCallRows(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11ShaderResourceView* plainView,
                 ID3D11ShaderResourceView* fontView) {
  std::printf("\n%-42s %10s %10s %8s\n", "nothing to do (ns/call, median)", "unhooked", "hooked", "ratio");
  ID3D11Buffer* dynamicBuffer = CreateBuffer(device, D3D11_USAGE_DYNAMIC);
  ID3D11Buffer* defaultBuffer = CreateBuffer(device, D3D11_USAGE_DEFAULT);
  const auto map = MethodOf<MapFn>(context, Context11Slots::Map, MapHandler);
  const auto unmap = MethodOf<UnmapFn>(context, Context11Slots::Unmap, UnmapHandler);
  D3D11_MAPPED_SUBRESOURCE mapped{};
  PrintRow("Map + Unmap, constant buffer",
           NanosecondsPerCall(
               20, 101,
               [&] {
                 map.unhooked(context, dynamicBuffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
                 unmap.unhooked(context, dynamicBuffer, 0);
               },
               [&] {
                 map.hooked(context, dynamicBuffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
                 unmap.hooked(context, dynamicBuffer, 0);
               }));
  const auto update = MethodOf<UpdateSubresourceFn>(context, Context11Slots::UpdateSubresource,
                                                    UpdateSubresourceHandler);
  const std::vector<uint8_t> constants(256, 7);
  PrintRow("UpdateSubresource, buffer",
           NanosecondsPerCall(
               200, 101, [&] { update.unhooked(context, defaultBuffer, 0, nullptr, constants.data(), 0, 0); },
               [&] { update.hooked(context, defaultBuffer, 0, nullptr, constants.data(), 0, 0); }));
  const auto bind = MethodOf<PSSetShaderResourcesFn>(context, Context11Slots::PSSetShaderResources,
                                                     PSSetShaderResourcesHandler);
  for (auto [what, view] : {std::pair{"PSSetShaderResources, no view", static_cast<ID3D11ShaderResourceView*>(nullptr)},
                            std::pair{"PSSetShaderResources, ordinary view", plainView},
                            std::pair{"PSSetShaderResources, font view", fontView}}) {
    const UINT count = view != nullptr ? 1 : 0;
    PrintRow(what, NanosecondsPerCall(
                       2000, 301, [&] { bind.unhooked(context, 0, count, &view); },
                       [&] { bind.hooked(context, 0, count, &view); }));
  }
  const auto setShader =
      MethodOf<PSSetShaderFn>(context, Context11Slots::PSSetShader, TypedPassThrough<PSSetShaderFn>::Handler);
  PrintRow("PSSetShader, pass-through hook",
           NanosecondsPerCall(
               2000, 301, [&] { setShader.unhooked(context, nullptr, nullptr, 0); },
               [&] { setShader.hooked(context, nullptr, nullptr, 0); }));
  dynamicBuffer->Release();
  defaultBuffer->Release();
}

// A 256 x 256 RGBA texture refilled with other data at every upload, none of it a font texture's
// and no replacement file for any of it.
void TextureRefillRow(ID3D11Device* device, ID3D11DeviceContext* context) {
  constexpr uint32_t kSize = 256, kPitch = kSize * 4;
  constexpr int kUploads = 8;
  ID3D11Texture2D* texture =
      CreateTexture(device, kSize, kSize, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_USAGE_DEFAULT, nullptr, 0);
  std::vector<std::vector<uint8_t>> data;
  for (uint32_t i = 0; i < 8; ++i) {
    data.emplace_back(size_t{kPitch} * kSize);
    uint32_t seed = 0x9E3779B9u * (i + 1);
    for (uint8_t& byte : data.back()) {
      seed = seed * 1664525u + 1013904223u;
      byte = static_cast<uint8_t>(seed >> 24);
    }
  }
  const auto update = MethodOf<UpdateSubresourceFn>(context, Context11Slots::UpdateSubresource,
                                                    UpdateSubresourceHandler);
  size_t next = 0;
  // The game's thread pays for the calls; the runtime's work on its own thread is drained between
  // rounds, outside the timing, so that no round waits for another's.
  std::vector<double> theirs, ours;
  for (int round = 0; round < 151; ++round) {
    for (auto [call, times] : {std::pair{update.unhooked, &theirs}, std::pair{update.hooked, &ours}}) {
      Finish(device, context);
      const double start = Now();
      for (int i = 0; i < kUploads; ++i) call(context, texture, 0, nullptr, data[next++ % data.size()].data(), kPitch, 0);
      times->push_back((Now() - start) * 1e9);
    }
  }
  const PerCall upload{Median(theirs), Median(ours)};
  // The key's window: sixteen row pitches from the middle of the data.
  const TextureHasher& hasher = Module().textureHasher;
  const uint32_t windowOffset = (kPitch * kSize - 16 * kPitch) / 2;
  volatile uint32_t sink = 0;
  const PerCall crc = NanosecondsPerCall(
      200, 31, [] {}, [&] { sink = sink + hasher.Crc32(data[next++ % data.size()].data() + windowOffset, 16 * kPitch); });
  const double perUpload = upload.ours / kUploads, unhooked = upload.theirs / kUploads;
  const double beyondCrc = perUpload - unhooked - crc.ours;
  std::printf("\n256x256 RGBA refilled by UpdateSubresource, no replacement file (us/upload, median):\n");
  std::printf("  unhooked %.1f, hooked %.1f (%.2fx), CRC-32 of the key's 16 KiB %.1f\n", unhooked / 1e3,
              perUpload / 1e3, perUpload / unhooked, crc.ours / 1e3);
  std::printf("  the module's cost beyond the CRC: %.1f us = %.1f %% of the unhooked upload\n", beyondCrc / 1e3,
              100.0 * beyondCrc / unhooked);
  texture->Release();
}

// What drains of new glyphs send, with the atlas up to date before each.
void GlyphRows(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11ShaderResourceView* fontView,
               GlyphFont* font, double whole) {
  g_update = reinterpret_cast<UpdateSubresourceFn>(MethodAt(context, Context11Slots::UpdateSubresource));
  SetSlot(context, Context11Slots::UpdateSubresource.slot, reinterpret_cast<void*>(&CountingUpdateSubresource));
  // Start-up filled the cache with the dictionary's characters, so new glyphs evict cells all over
  // the atlas; after a reset new glyphs take neighbouring cells.
  for (const bool full : {true, false}) {
    if (!full) {
      GlyphCacheLock& lock = Module().glyphCacheLock;
      while (!lock.TryEnter()) Sleep(0);
      ResetGlyphCache(font);
      lock.Leave();
      context->PSSetShaderResources(0, 1, &fontView);  // the emptied places go out once
      Finish(device, context);
    }
    std::printf("\n%s cache (3 drains each: the most bytes, the median time)\n", full ? "a full" : "a fresh");
    std::printf("%6s %12s %14s %8s %10s %12s\n", "glyphs", "bytes sent", "bytes/glyph", "updates", "time (ms)",
                "vs whole");
    for (uint32_t count : {1u, 10u, 100u}) {
      uint64_t bytes = 0;
      uint32_t updates = 0;
      std::vector<double> times;
      for (int round = 0; round < 3; ++round) {
        QueueNewGlyphs(font, static_cast<int>(count));
        g_bytesSent = 0;
        g_updates = 0;
        const double start = Now();
        context->PSSetShaderResources(0, 1, &fontView);
        Finish(device, context);
        times.push_back(Now() - start);
        bytes = std::max(bytes, g_bytesSent);
        updates = std::max(updates, g_updates);
      }
      const double time = Median(times);
      std::printf("%6u %12llu %14.0f %8u %10.2f %12.5f\n", count, static_cast<unsigned long long>(bytes),
                  static_cast<double>(bytes) / count, updates, time * 1e3, time / (count * whole));
    }
  }

  // A new atlas: recognising a one-byte font texture makes an R8 atlas, filled at the next binding.
  std::vector<uint8_t> coverage(256 * 128, 0x5A);
  ForgeTextureKey(&coverage, 256, kFontKey);
  ID3D11Texture2D* r8 = CreateTexture(device, 256, 128, DXGI_FORMAT_R8_UNORM, D3D11_USAGE_DEFAULT, coverage.data(), 256);
  g_bytesSent = 0;
  g_updates = 0;
  double start = Now();
  context->PSSetShaderResources(0, 1, &fontView);
  Finish(device, context);
  const double fillR8 = Now() - start;
  std::printf("\nnew R8 atlas filled band by band: %llu bytes in %u updates, %.1f ms\n",
              static_cast<unsigned long long>(g_bytesSent), g_updates, fillR8 * 1e3);
  SetSlot(context, Context11Slots::UpdateSubresource.slot, reinterpret_cast<void*>(g_update));
  if (r8 != nullptr) r8->Release();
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
  double start = Now();
  context->PSSetShaderResources(0, 1, &fontView);  // the new atlas is filled
  Finish(device, context);
  std::printf("glyph cells %ux%u; atlas %ux%u B8G8R8A8 (32 MiB)\n", font->sheet.CellWidth(), font->sheet.CellHeight(),
              kAtlasWidth, kAtlasHeight);
  std::printf("new atlas filled band by band from the live cells: %.1f ms\n", (Now() - start) * 1e3);
  const double whole = WholeAtlasUpload(device, context);
  std::printf("whole-atlas upload (map WRITE_DISCARD + copy 32 MiB): %.1f ms\n", whole * 1e3);

  PerCallRows(device, context, plainView, fontView);
  TextureRefillRow(device, context);
  GlyphRows(device, context, fontView, font, whole);
  return 0;
}
