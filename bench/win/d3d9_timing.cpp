// Direct3D 9 costs the module adds, under Wine with its real d3d9, in one run:
//  - the rows a frame sends to an atlas texture of a 9Ex device when it adds N new glyphs, against
//    the whole-atlas copy (a 32 MiB system-memory texture filled and sent with UpdateTexture);
//  - the address space the module takes in the game: dictionary, font, CPU atlas, atlas textures;
//  - what SetTexture through the hook adds to a call (one private-data read), against the call
//    straight into the runtime's code.
// Not a test: run it under Wine (scripts/bench.sh --wine) and read the figures.
#include <windows.h>
#include <d3d9.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/win/full_data_set.h"
#include "bench/win/queued_glyphs.h"
#include "fixtures/game/render_d3d9.h"
#include "glyphs/glyph_cache_lock.h"
#include "glyphs/glyph_sheet_builder.h"
#include "graphics/d3d9/d3d9_handlers.h"
#include "graphics/method_hooks.h"
#include "startup/module_objects.h"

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

// The whole-atlas copy: a system-memory texture of the atlas's size, filled and sent.
void FullAtlasCopy(IDirect3DDevice9* device, IDirect3DTexture9* atlas, const CpuAtlas& cpu) {
  IDirect3DTexture9* staging = nullptr;
  if (FAILED(device->CreateTexture(kAtlasWidth, kAtlasHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging,
                                   nullptr))) {
    return;
  }
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(staging->LockRect(0, &locked, nullptr, D3DLOCK_NOSYSLOCK))) {
    cpu.CopyRows({0, kAtlasHeight}, static_cast<uint8_t*>(locked.pBits), locked.Pitch, 4);
    staging->UnlockRect(0);
  }
  device->UpdateTexture(staging, atlas);
  staging->Release();
}

}  // namespace

int main() {
  const FullDataSet data = WriteFullDataSet();
  const double before = CommittedPrivateMiB();
  DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
  RemoveFullDataSet(data);
  const double attached = CommittedPrivateMiB();
  GlyphFont* font = Module().fonts.First();
  if (font == nullptr) {
    std::printf("font not loaded\n");
    return 1;
  }

  GameRendererD3d9 renderer;
  if (!renderer.Create(true)) {
    std::printf("no Direct3D 9Ex device\n");
    return 1;
  }
  IDirect3DDevice9* device = renderer.Device();
  const double withDevice = CommittedPrivateMiB();

  // The atlas of a 9Ex device, created as a recognised font texture would have it created.
  IDirect3DTexture9* game = nullptr;
  device->CreateTexture(64, 64, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &game, nullptr);
  D3d9Atlases& atlases = Module().d3d9.Atlases();
  atlases.NoteLayout(font, AtlasLayout::kFourBytes);
  atlases.CreateAtlasTexture(game, font);
  device->BeginScene();  // the first upload: every row (a new texture is owed its zeros too)
  device->EndScene();
  const double withAtlas = CommittedPrivateMiB();

  std::printf("address space (committed private MiB): before attach %.1f, module attached %.1f (+%.1f: "
              "dictionary %.1f MB text, font sheet %.1f MB, CPU atlas 32 MiB), device %.1f, atlas texture "
              "and first upload %.1f (+%.1f)\n",
              before, attached, attached - before, data.dictionaryBytes / 1e6, data.sheetBytes / 1e6,
              withDevice, withAtlas, withAtlas - withDevice);

  IDirect3DBaseTexture9* atlasBase = nullptr;
  device->SetTexture(0, game);
  device->GetTexture(0, &atlasBase);
  device->SetTexture(0, nullptr);
  auto* atlas = static_cast<IDirect3DTexture9*>(atlasBase);

  // A fresh cache hands cells out in order, so new glyphs sit in neighbouring rows; a full cache
  // evicts its least recently used cells, wherever they are.
  for (const bool fresh : {true, false}) {
    if (fresh) {
      GlyphCacheLock& lock = Module().glyphCacheLock;
      while (!lock.TryEnter()) Sleep(0);
      ResetGlyphCache(font);
      lock.Leave();
      device->BeginScene();  // the cleared atlas goes out once
      device->EndScene();
    } else {
      QueueNewGlyphs(font, static_cast<int>(font->cache.FreeCells()) + 10);
      device->BeginScene();
      device->EndScene();
    }
    std::printf("\n9Ex upload of a frame that adds N glyphs, %s cache\n"
                "(bytes and calls: the largest of 9 frames; ms: their median)\n",
                fresh ? "a fresh" : "a full");
    std::printf("%6s %12s %6s %10s %12s %10s %11s %10s\n", "N", "ours bytes", "calls", "ours ms", "full bytes",
                "full ms", "bytes ratio", "time ratio");
    for (int n : {1, 10, 100}) {
      std::vector<double> ours, full;
      uint64_t oursBytes = 0;
      uint32_t calls = 0;
      for (int frame = 0; frame < 9; ++frame) {
        QueueNewGlyphs(font, n);
        const double start = NowMilliseconds();
        device->BeginScene();
        device->EndScene();
        ours.push_back(NowMilliseconds() - start);
        oursBytes = std::max(oursBytes, atlases.LastUpload().bytes);
        calls = std::max(calls, atlases.LastUpload().calls);
        if (frame < 3) {  // the whole-atlas copy costs the same every frame
          const double fullStart = NowMilliseconds();
          FullAtlasCopy(device, atlas, font->atlas);
          full.push_back(NowMilliseconds() - fullStart);
        }
      }
      std::sort(ours.begin(), ours.end());
      std::sort(full.begin(), full.end());
      const uint64_t fullBytes = uint64_t{kAtlasWidth} * kAtlasHeight * 4;
      std::printf("%6d %12llu %6u %10.2f %12llu %10.2f %10.1fx %9.1fx\n", n, static_cast<unsigned long long>(oursBytes),
                  calls, ours[4], static_cast<unsigned long long>(fullBytes), full[1],
                  static_cast<double>(fullBytes) / static_cast<double>(std::max<uint64_t>(oursBytes, 1)),
                  full[1] / std::max(ours[4], 1e-6));
    }
  }

  // SetTexture of an ordinary texture: through the hook, and straight into the runtime's code.
  HookRecord* record = FindOrCreateHookRecord(Module().hookRegistry, MethodAt(device, 65), SetTextureHandler);
  using SetTextureFn = HRESULT(WINAPI*)(IDirect3DDevice9*, DWORD, IDirect3DBaseTexture9*);
  auto hooked = reinterpret_cast<SetTextureFn>(MethodAt(device, 65));
  auto direct = reinterpret_cast<SetTextureFn>(static_cast<void*>(record->trampoline));
  constexpr int kCalls = 20000;
  double bestHooked = 1e30, bestDirect = 1e30;
  for (int round = 0; round < 7; ++round) {
    double start = NowMilliseconds();
    for (int i = 0; i < kCalls; ++i) hooked(device, 0, game);
    bestHooked = std::min(bestHooked, (NowMilliseconds() - start) * 1e6 / kCalls);
    start = NowMilliseconds();
    for (int i = 0; i < kCalls; ++i) direct(device, 0, game);
    bestDirect = std::min(bestDirect, (NowMilliseconds() - start) * 1e6 / kCalls);
  }
  std::printf("\nSetTexture of an ordinary texture: unhooked %.0f ns, hooked %.0f ns per call, ratio %.2f\n",
              bestDirect, bestHooked, bestHooked / bestDirect);
  atlas->Release();
  game->Release();
  return 0;
}
