#include "graphics/d3d9/atlas9.h"

#include <atomic>

#include "glyphs/glyph_cache_lock.h"
#include "graphics/graphics_context.h"
#include "graphics/module_work.h"

namespace {

constexpr size_t kMaxFonts = 4;  // the module loads one
// A default-pool atlas receives at most this many rows per UpdateSurface: a 2 MiB system-memory
// surface at four bytes per pixel, instead of a second copy of the whole 32 MiB atlas.
constexpr uint32_t kStagingRows = 256;
// Changed rows closer than this are sent together. Each UpdateSurface has a cost of its own (under
// Wine it moves far more than its rows), so a default-pool atlas joins over wider gaps than a
// managed one, which only locks bands of its own memory.
constexpr uint32_t kManagedJoinGap = 32;
constexpr uint32_t kStagingJoinGap = 64;

AtlasUploadStats9 g_lastUpload;

struct AtlasSlot9 {
  std::atomic<IDirect3DTexture9*> texture{nullptr};
  // Under the glyph cache lock:
  uint32_t seen = 0;                     // the CPU atlas version the texture holds
  IDirect3DSurface9* staging = nullptr;  // default-pool atlases: the rows on their way
};

struct FontAtlases9 {
  std::atomic<GlyphFont*> font{nullptr};
  AtlasSlot9 slots[2];  // indexed by AtlasFormat9
};

FontAtlases9 g_atlases[kMaxFonts];

FontAtlases9* AtlasesOf(GlyphFont* font, bool create) {
  if (font == nullptr) return nullptr;
  for (FontAtlases9& entry : g_atlases) {
    GlyphFont* owner = entry.font.load(std::memory_order_acquire);
    if (owner == font) return &entry;
    if (owner == nullptr && create) {
      GlyphFont* expected = nullptr;
      if (entry.font.compare_exchange_strong(expected, font) || expected == font) return &entry;
    }
  }
  return nullptr;
}

D3DFORMAT D3dFormatOf(AtlasFormat9 format) { return format == AtlasFormat9::kL8 ? D3DFMT_L8 : D3DFMT_A8R8G8B8; }
uint32_t BytesPerPixelOf(AtlasFormat9 format) { return format == AtlasFormat9::kL8 ? 1 : 4; }

// A managed texture: lock the band of rows and copy them in.
bool CopyIntoManaged(IDirect3DTexture9* texture, const CpuAtlas& cpu, AtlasRows rows, uint32_t bytesPerPixel) {
  ++g_lastUpload.calls;
  g_lastUpload.bytes += uint64_t{rows.Count()} * kAtlasWidth * bytesPerPixel;
  RECT band{0, static_cast<LONG>(rows.top), static_cast<LONG>(kAtlasWidth), static_cast<LONG>(rows.bottom)};
  D3DLOCKED_RECT locked{};
  if (FAILED(texture->LockRect(0, &locked, &band, D3DLOCK_NOSYSLOCK))) return false;
  const bool mapped = locked.pBits != nullptr;
  if (mapped) cpu.CopyRows(rows, static_cast<uint8_t*>(locked.pBits), locked.Pitch, bytesPerPixel);
  texture->UnlockRect(0);
  return mapped;
}

// A default-pool texture: the rows go through the slot's small system-memory surface, a chunk at
// a time, copied row by row at whatever pitch the surface has.
bool SendThroughStaging(IDirect3DTexture9* texture, AtlasSlot9& slot, AtlasFormat9 format, const CpuAtlas& cpu,
                        AtlasRows rows) {
  IDirect3DDevice9* device = nullptr;
  if (FAILED(texture->GetDevice(&device)) || device == nullptr) return false;
  IDirect3DSurface9* level = nullptr;
  bool sent = SUCCEEDED(texture->GetSurfaceLevel(0, &level)) && level != nullptr;
  if (sent && slot.staging == nullptr &&
      FAILED(device->CreateOffscreenPlainSurface(kAtlasWidth, kStagingRows, D3dFormatOf(format), D3DPOOL_SYSTEMMEM,
                                                 &slot.staging, nullptr))) {
    slot.staging = nullptr;
  }
  sent = sent && slot.staging != nullptr;
  for (uint32_t top = rows.top; sent && top < rows.bottom; top += kStagingRows) {
    const AtlasRows chunk{top, top + kStagingRows < rows.bottom ? top + kStagingRows : rows.bottom};
    RECT area{0, 0, static_cast<LONG>(kAtlasWidth), static_cast<LONG>(chunk.Count())};
    D3DLOCKED_RECT locked{};
    if (FAILED(slot.staging->LockRect(&locked, &area, 0))) {
      sent = false;
      break;
    }
    if (locked.pBits != nullptr) {
      cpu.CopyRows(chunk, static_cast<uint8_t*>(locked.pBits), locked.Pitch, BytesPerPixelOf(format));
    }
    slot.staging->UnlockRect();
    POINT at{0, static_cast<LONG>(chunk.top)};
    ++g_lastUpload.calls;
    g_lastUpload.bytes += uint64_t{chunk.Count()} * kAtlasWidth * BytesPerPixelOf(format);
    sent = locked.pBits != nullptr && SUCCEEDED(device->UpdateSurface(slot.staging, &area, level, &at));
  }
  if (level != nullptr) level->Release();
  device->Release();
  return sent;
}

// Brings one atlas texture up to the CPU atlas. Rows stay owed when any part fails.
void UploadSlot(GlyphFont* font, AtlasSlot9& slot, AtlasFormat9 format) {
  IDirect3DTexture9* texture = slot.texture.load(std::memory_order_acquire);
  const CpuAtlas& cpu = font->atlas;
  if (texture == nullptr || cpu.Version() == slot.seen) return;
  D3DSURFACE_DESC desc{};
  if (FAILED(texture->GetLevelDesc(0, &desc))) return;
  bool sent = true;
  const bool managed = desc.Pool == D3DPOOL_MANAGED;
  cpu.ForEachChangedRun(slot.seen, managed ? kManagedJoinGap : kStagingJoinGap, [&](AtlasRows rows) {
    if (!sent) return;
    sent = managed ? CopyIntoManaged(texture, cpu, rows, BytesPerPixelOf(format))
                   : SendThroughStaging(texture, slot, format, cpu, rows);
  });
  if (sent) slot.seen = cpu.Version();
}

void ReleaseSlot(AtlasSlot9& slot) {
  if (IDirect3DTexture9* texture = slot.texture.exchange(nullptr)) texture->Release();
  if (slot.staging != nullptr) slot.staging->Release();
  slot.staging = nullptr;
  slot.seen = 0;
}

}  // namespace

AtlasFormat9 AtlasFormatOf(const GlyphFont* font) {
  return font != nullptr && font->textureFormat.load() == 50 ? AtlasFormat9::kL8 : AtlasFormat9::kArgb;
}

void CreateAtlasTexture9(IDirect3DResource9* texture, GlyphFont* font) {
  FontAtlases9* atlases = AtlasesOf(font, true);
  if (texture == nullptr || atlases == nullptr) return;
  const AtlasFormat9 format = AtlasFormatOf(font);
  AtlasSlot9& slot = atlases->slots[static_cast<int>(format)];
  if (slot.texture.load(std::memory_order_acquire) != nullptr) return;

  IDirect3DDevice9* device = nullptr;
  if (FAILED(texture->GetDevice(&device)) || device == nullptr) return;
  // The 9Ex runtime refuses managed textures; its atlas is filled through UpdateSurface instead.
  IDirect3DDevice9Ex* deviceEx = nullptr;
  const bool ex = SUCCEEDED(device->QueryInterface(IID_IDirect3DDevice9Ex, reinterpret_cast<void**>(&deviceEx)));
  if (deviceEx != nullptr) deviceEx->Release();

  ModuleWorkScope ownWork;
  IDirect3DTexture9* atlas = nullptr;
  if (SUCCEEDED(device->CreateTexture(kAtlasWidth, kAtlasHeight, 1, 0, D3dFormatOf(format),
                                      ex ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &atlas, nullptr)) &&
      atlas != nullptr) {
    IDirect3DTexture9* expected = nullptr;
    if (!slot.texture.compare_exchange_strong(expected, atlas)) atlas->Release();  // another thread won
  }
  device->Release();
}

IDirect3DTexture9* AtlasTextureFor(GlyphFont* font) {
  FontAtlases9* atlases = AtlasesOf(font, false);
  if (atlases == nullptr) return nullptr;
  return atlases->slots[static_cast<int>(AtlasFormatOf(font))].texture.load(std::memory_order_acquire);
}

bool IsModuleTexture9(const IDirect3DBaseTexture9* texture) {
  if (texture == nullptr) return false;
  for (const FontAtlases9& entry : g_atlases) {
    if (entry.font.load(std::memory_order_acquire) == nullptr) continue;
    for (const AtlasSlot9& slot : entry.slots) {
      if (static_cast<const IDirect3DBaseTexture9*>(slot.texture.load(std::memory_order_acquire)) == texture) return true;
    }
  }
  return false;
}

void UploadAtlases9() {
  const GraphicsContext& graphics = Graphics();
  if (graphics.glyphLock == nullptr || graphics.fonts == nullptr) return;
  GlyphCacheLockTry held(*graphics.glyphLock);
  if (!held) return;  // the glyphs wait for a later frame
  ModuleWorkScope ownWork;
  g_lastUpload = AtlasUploadStats9{};
  for (GlyphFont* font = graphics.fonts->First(); font != nullptr; font = font->next) {
    DrainPendingGlyphs(font);
    FontAtlases9* atlases = AtlasesOf(font, false);
    if (atlases == nullptr) continue;
    // Each atlas in its own format: both receive every glyph.
    UploadSlot(font, atlases->slots[0], AtlasFormat9::kArgb);
    UploadSlot(font, atlases->slots[1], AtlasFormat9::kL8);
  }
}

AtlasUploadStats9 LastAtlasUpload9() { return g_lastUpload; }

void UploadAtlas9Ex(IDirect3DDevice9* device) {
  if (device != nullptr) UploadAtlases9();
}

void ReleaseAtlasesAndResetCaches9() {
  const GraphicsContext& graphics = Graphics();
  if (graphics.glyphLock == nullptr || graphics.fonts == nullptr) return;
  // Device creation is rare and the lock is only ever held for short work that waits on nothing,
  // so waiting for it here is short; the reset must not overlap a lookup or a drain.
  while (!graphics.glyphLock->TryEnter()) Sleep(1);
  for (FontAtlases9& entry : g_atlases) {
    if (entry.font.load(std::memory_order_acquire) == nullptr) continue;
    for (AtlasSlot9& slot : entry.slots) ReleaseSlot(slot);
  }
  for (GlyphFont* font = graphics.fonts->First(); font != nullptr; font = font->next) ResetGlyphCache(font);
  graphics.glyphLock->Leave();
}
