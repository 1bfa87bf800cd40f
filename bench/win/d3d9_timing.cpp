// Direct3D 9 costs the module adds, under Wine with its real d3d9, each against the unhooked call
// in the same run:
//  - SetTexture of an ordinary texture (the hook's compare against the few marked objects);
//  - a 256 x 256 A8R8G8B8 dynamic texture refilled with new data every frame (lock, fill,
//    unlock), no replacement file anywhere: the module's cost beyond one CRC-32 of the bytes the
//    key covers, as a share of the unhooked upload;
//  - what a frame sends to an atlas when it adds N new glyphs (bytes per glyph: one cell), against
//    whole atlas rows and the whole atlas;
//  - the address space of a plain device's atlas: default pool, against a managed one (which makes
//    the runtime keep a hidden system-memory copy).
// Not a test: run it under Wine (scripts/bench.sh --wine) and read the figures (medians of rounds).
#include <windows.h>
#include <d3d9.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "bench/win/full_data_set.h"
#include "bench/win/queued_glyphs.h"
#include "fixtures/game/render_d3d9.h"
#include "glyphs/glyph_font.h"
#include "graphics/d3d9/d3d9_handlers.h"
#include "graphics/method_hooks.h"
#include "startup/module_objects.h"
#include "textures/texture_key.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

// Committed private memory of the process, in MiB: what the module's allocations and the
// runtime's system copies of textures take from a 32-bit game's address space.
double CommittedPrivateMiB() {
  size_t total = 0;
  MEMORY_BASIC_INFORMATION info;
  for (uintptr_t at = 0x10000; VirtualQuery(reinterpret_cast<void*>(at), &info, sizeof info) != 0;) {
    if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
    const uintptr_t next = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
    if (next <= at) break;
    at = next;
  }
  return static_cast<double>(total) / (1024.0 * 1024.0);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Nanoseconds per call of `first` and of `second`: rounds of each taken in turn (the machine is
// shared, so both see the same load), the median of each.
template <typename First, typename Second>
std::pair<double, double> NanosecondsPerCall(int calls, First first, Second second) {
  std::vector<double> a, b;
  for (int round = 0; round < 11; ++round) {
    double start = NowMilliseconds();
    for (int i = 0; i < calls; ++i) first(i);
    a.push_back((NowMilliseconds() - start) * 1e6 / calls);
    start = NowMilliseconds();
    for (int i = 0; i < calls; ++i) second(i);
    b.push_back((NowMilliseconds() - start) * 1e6 / calls);
  }
  return {Median(a), Median(b)};
}

template <typename Fn>
Fn Unhooked(void* method, typename TypedHook<Fn>::Handler handler) {
  return Original<Fn>(FindOrCreateTypedHookRecord<Fn>(Module().hookRegistry, method, handler));
}

void SetTextureRow(IDirect3DDevice9* device, IDirect3DTexture9* ordinary) {
  auto hooked = reinterpret_cast<SetTextureFn>(MethodAt(device, 65));
  auto direct = Unhooked<SetTextureFn>(MethodAt(device, 65), SetTextureHandler);
  constexpr int kCalls = 200000;
  const auto [unhooked, ours] = NanosecondsPerCall(
      kCalls, [&](int) { direct(device, 0, ordinary); }, [&](int) { hooked(device, 0, ordinary); });
  direct(device, 0, nullptr);
  std::printf("SetTexture, ordinary texture: unhooked %.0f ns, hooked %.0f ns per call: %.2fx (goal <= 1.5x)\n",
              unhooked, ours, ours / unhooked);
}

void DynamicRefillRow(IDirect3DDevice9* device) {
  constexpr UINT kSize = 256;
  IDirect3DTexture9* texture = nullptr;
  if (FAILED(device->CreateTexture(kSize, kSize, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                   nullptr))) {
    std::printf("no dynamic texture\n");
    return;
  }
  std::vector<uint8_t> data(kSize * kSize * 4);
  auto fill = [&](const D3DLOCKED_RECT& locked, int frame) {
    data[frame % data.size()] = static_cast<uint8_t>(frame);  // new data: a new key every frame
    for (UINT row = 0; row < kSize; ++row) {
      std::memcpy(static_cast<uint8_t*>(locked.pBits) + row * locked.Pitch, &data[row * kSize * 4], kSize * 4);
    }
  };
  auto lockHooked = reinterpret_cast<TextureLockRectFn>(MethodAt(texture, 19));
  auto unlockHooked = reinterpret_cast<TextureUnlockRectFn>(MethodAt(texture, 20));
  auto lockDirect = Unhooked<TextureLockRectFn>(MethodAt(texture, 19), TextureLockRectHandler);
  auto unlockDirect = Unhooked<TextureUnlockRectFn>(MethodAt(texture, 20), TextureUnlockRectHandler);
  constexpr int kFrames = 1000;
  // The runtime locks a texture level through its surface: the surface hooks stand back inside a
  // texture lock, as they do under the texture hooks.
  auto unhookedFrame = [&](int frame) {
    ThreadDepth::Scope inside(Module().d3d9.InsideTextureLock());
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(lockDirect(texture, 0, &locked, nullptr, D3DLOCK_DISCARD))) {
      fill(locked, frame);
      unlockDirect(texture, 0);
    }
  };
  auto hookedFrame = [&](int frame) {
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(lockHooked(texture, 0, &locked, nullptr, D3DLOCK_DISCARD))) {
      fill(locked, frame);
      unlockHooked(texture, 0);
    }
  };
  const auto [unhooked, hooked] = NanosecondsPerCall(kFrames, unhookedFrame, hookedFrame);
  const ProbeWindow window = ProbeWindowOf(kSize * kSize * 4, kSize * 4);
  volatile uint32_t sink = 0;
  auto key = [&](int) { sink = sink + Module().textureHasher.Crc32(data.data() + window.offset, window.length); };
  const double crc = NanosecondsPerCall(kFrames, key, key).first;
  const double beyond = hooked - unhooked - crc;
  std::printf("256x256 A8R8G8B8 dynamic lock/fill/unlock, no replacement file: unhooked %.0f ns, hooked %.0f ns "
              "(%.2fx); one CRC-32 of the key's %u bytes %.0f ns; the module's cost beyond it %.0f ns = %.0f %% of "
              "the unhooked upload (goal <= 25 %%)\n",
              unhooked, hooked, hooked / unhooked, window.length, crc, beyond, 100.0 * beyond / unhooked);
  texture->Release();
}

void GlyphUploadRows(GameRendererD3d9& renderer, IDirect3DTexture9* font) {
  GlyphFont* glyphs = Module().fonts.First();
  const D3d9Atlases& atlases = Module().d3d9.Atlases();
  const uint64_t cellBytes = uint64_t{glyphs->cache.CellWidth()} * glyphs->cache.CellHeight() * 4;
  const uint64_t rowsBytes = uint64_t{glyphs->cache.CellHeight()} * kAtlasWidth * 4;
  const uint64_t wholeBytes = uint64_t{kAtlasWidth} * kAtlasHeight * 4;
  std::printf("\nA frame that adds N new glyphs to a plain device's atlas (bytes, calls: the largest of 9 frames; "
              "ms: their median)\n%6s %12s %8s %6s %9s %16s %16s\n",
              "N", "bytes", "/glyph", "calls", "ms", "whole rows/glyph", "whole atlas");
  for (int n : {1, 10, 100}) {
    std::vector<double> times;
    uint64_t bytes = 0;
    uint32_t calls = 0;
    for (int frame = 0; frame < 9; ++frame) {
      QueueNewGlyphs(glyphs, n);
      const double start = NowMilliseconds();
      renderer.DrawQuads(font, nullptr, 0, kTestFrame);
      times.push_back(NowMilliseconds() - start);
      bytes = std::max(bytes, atlases.LastUpload().bytes);
      calls = std::max(calls, atlases.LastUpload().calls);
    }
    std::printf("%6d %12llu %8llu %6u %9.2f %16llu %16llu\n", n, static_cast<unsigned long long>(bytes),
                static_cast<unsigned long long>(bytes / n), calls, Median(times),
                static_cast<unsigned long long>(rowsBytes), static_cast<unsigned long long>(wholeBytes));
  }
  std::printf("bytes sent per new glyph: %llu (one %ux%u cell at 4 bytes per pixel)\n",
              static_cast<unsigned long long>(cellBytes), glyphs->cache.CellWidth(), glyphs->cache.CellHeight());
}

}  // namespace

int main() {
  const FullDataSet data = WriteFullDataSet();
  const double before = CommittedPrivateMiB();
  DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
  RemoveFullDataSet(data);
  const double attached = CommittedPrivateMiB();
  if (Module().fonts.First() == nullptr) {
    std::printf("font not loaded\n");
    return 1;
  }

  GameRendererD3d9 renderer;
  if (!renderer.Create(false)) {
    std::printf("no Direct3D 9 device\n");
    return 1;
  }
  IDirect3DDevice9* device = renderer.Device();
  const double withDevice = CommittedPrivateMiB();
  // A font texture recognised: the plain device gets its atlas, filled at the first frame.
  IDirect3DTexture9* font = renderer.CreateFilledTexture(
      256, 128, D3DFMT_A8R8G8B8, std::vector<uint8_t>(256 * 128 * 4), GameRendererD3d9::Fill::kTextureLock,
      D3DPOOL_MANAGED);
  Module().d3d9.Atlases().NoteLayout(Module().fonts.First(), AtlasLayout::kFourBytes);
  Module().d3d9.Atlases().Ensure(device, Module().fonts.First());
  renderer.DrawQuads(font, nullptr, 0, kTestFrame);
  const double withAtlas = CommittedPrivateMiB();
  IDirect3DTexture9* managed = nullptr;
  device->CreateTexture(kAtlasWidth, kAtlasHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr);
  D3DLOCKED_RECT band{};
  RECT rows{0, 0, static_cast<LONG>(kAtlasWidth), 256};
  if (managed != nullptr && SUCCEEDED(managed->LockRect(0, &band, &rows, 0))) managed->UnlockRect(0);  // filled once
  const double withManaged = CommittedPrivateMiB();
  if (managed != nullptr) managed->Release();

  std::printf("address space (committed private MiB): before attach %.1f, module attached %.1f (+%.1f: dictionary "
              "%.1f MB text, font sheet %.1f MB), plain device %.1f, its default-pool atlas and first fill %.1f "
              "(+%.1f); a managed atlas would add %.1f more\n\n",
              before, attached, attached - before, data.dictionaryBytes / 1e6, data.sheetBytes / 1e6, withDevice,
              withAtlas, withAtlas - withDevice, withManaged - withAtlas);

  IDirect3DTexture9* ordinary = nullptr;
  device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ordinary, nullptr);
  SetTextureRow(device, ordinary);
  DynamicRefillRow(device);
  GlyphUploadRows(renderer, font);
  ordinary->Release();
  font->Release();
  return 0;
}
