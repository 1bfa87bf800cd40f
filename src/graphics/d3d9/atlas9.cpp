#include "graphics/d3d9/atlas9.h"

#include "glyphs/glyph_cache_lock.h"
#include "glyphs/glyph_font.h"
#include "graphics/module_work.h"

namespace {

// A default-pool atlas receives at most this many rows per UpdateSurface: a 2 MiB system-memory
// surface at four bytes per pixel, instead of a second copy of the whole 32 MiB atlas.
constexpr uint32_t kStagingRows = 256;
// Changed rows closer than this are sent together. Each UpdateSurface has a cost of its own (under
// Wine it moves far more than its rows), so a default-pool atlas joins over wider gaps than a
// managed one, which only locks bands of its own memory.
constexpr uint32_t kManagedJoinGap = 32;
constexpr uint32_t kStagingJoinGap = 64;

}  // namespace

D3d9Atlases::Format D3d9Atlases::FormatOf(AtlasLayout layout) noexcept {
  return layout == AtlasLayout::kCoverage ? Format::kL8 : Format::kArgb;
}

D3DFORMAT D3d9Atlases::D3dFormatOf(Format format) noexcept {
  return format == Format::kL8 ? D3DFMT_L8 : D3DFMT_A8R8G8B8;
}

uint32_t D3d9Atlases::BytesPerPixelOf(Format format) noexcept { return format == Format::kL8 ? 1 : 4; }

AtlasLayout D3d9Atlases::LayoutOf(const GlyphFont* font) const noexcept {
  const FontAtlases* atlases = atlases_.Find(font);
  return atlases != nullptr ? atlases->layout.load(std::memory_order_acquire) : AtlasLayout::kNone;
}

void D3d9Atlases::NoteLayout(GlyphFont* font, AtlasLayout layout) noexcept {
  if (FontAtlases* atlases = atlases_.FindOrAdd(font)) atlases->layout.store(layout, std::memory_order_release);
}

// A managed texture: lock the band of rows and copy them in.
bool D3d9Atlases::CopyIntoManaged(IDirect3DTexture9* texture, const CpuAtlas& cpu, AtlasRows rows,
                                  uint32_t bytesPerPixel) noexcept {
  ++lastUpload_.calls;
  lastUpload_.bytes += uint64_t{rows.Count()} * kAtlasWidth * bytesPerPixel;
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
bool D3d9Atlases::SendThroughStaging(IDirect3DTexture9* texture, Slot& slot, Format format, const CpuAtlas& cpu,
                                     AtlasRows rows) noexcept {
  const uint32_t bytesPerPixel = BytesPerPixelOf(format);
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
    if (locked.pBits != nullptr) cpu.CopyRows(chunk, static_cast<uint8_t*>(locked.pBits), locked.Pitch, bytesPerPixel);
    slot.staging->UnlockRect();
    POINT at{0, static_cast<LONG>(chunk.top)};
    ++lastUpload_.calls;
    lastUpload_.bytes += uint64_t{chunk.Count()} * kAtlasWidth * bytesPerPixel;
    sent = locked.pBits != nullptr && SUCCEEDED(device->UpdateSurface(slot.staging, &area, level, &at));
  }
  if (level != nullptr) level->Release();
  device->Release();
  return sent;
}

// Brings one atlas texture up to the CPU atlas. Rows stay owed when any part fails.
void D3d9Atlases::UploadSlot(GlyphFont* font, Slot& slot, Format format) noexcept {
  IDirect3DTexture9* texture = slot.texture.load(std::memory_order_acquire);
  const CpuAtlas& cpu = font->atlas;
  if (texture == nullptr || cpu.Version() == slot.seen) return;
  D3DSURFACE_DESC desc{};
  if (FAILED(texture->GetLevelDesc(0, &desc))) return;
  bool sent = true;
  const bool managed = desc.Pool == D3DPOOL_MANAGED;
  const uint32_t bytesPerPixel = BytesPerPixelOf(format);
  cpu.ForEachChangedRun(slot.seen, managed ? kManagedJoinGap : kStagingJoinGap, [&](AtlasRows rows) {
    if (!sent) return;
    sent = managed ? CopyIntoManaged(texture, cpu, rows, bytesPerPixel)
                   : SendThroughStaging(texture, slot, format, cpu, rows);
  });
  if (sent) slot.seen = cpu.Version();
}

void D3d9Atlases::CreateAtlasTexture(IDirect3DResource9* texture, GlyphFont* font) noexcept {
  FontAtlases* atlases = atlases_.FindOrAdd(font);
  if (texture == nullptr || atlases == nullptr) return;
  const Format format = FormatOf(atlases->layout.load(std::memory_order_acquire));
  Slot& slot = atlases->slots[static_cast<int>(format)];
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

IDirect3DTexture9* D3d9Atlases::AtlasTextureFor(const GlyphFont* font) const noexcept {
  const FontAtlases* atlases = atlases_.Find(font);
  if (atlases == nullptr) return nullptr;
  const Format format = FormatOf(atlases->layout.load(std::memory_order_acquire));
  return atlases->slots[static_cast<int>(format)].texture.load(std::memory_order_acquire);
}

bool D3d9Atlases::IsModuleTexture(const IDirect3DBaseTexture9* texture) const noexcept {
  if (texture == nullptr) return false;
  bool found = false;
  atlases_.ForEach([&](const GlyphFont*, const FontAtlases& atlases) {
    for (const Slot& slot : atlases.slots) {
      if (static_cast<const IDirect3DBaseTexture9*>(slot.texture.load(std::memory_order_acquire)) == texture) {
        found = true;
      }
    }
  });
  return found;
}

void D3d9Atlases::Upload() noexcept {
  GlyphCacheLockTry held(glyphLock_);
  if (!held) return;  // the glyphs wait for a later frame
  ModuleWorkScope ownWork;
  lastUpload_ = AtlasUploadStats9{};
  for (GlyphFont* font = fonts_.First(); font != nullptr; font = font->next) {
    DrainPendingGlyphs(font);
    FontAtlases* atlases = atlases_.Find(font);
    if (atlases == nullptr) continue;
    // Each atlas in its own format: both receive every glyph.
    UploadSlot(font, atlases->slots[static_cast<int>(Format::kArgb)], Format::kArgb);
    UploadSlot(font, atlases->slots[static_cast<int>(Format::kL8)], Format::kL8);
  }
}

void D3d9Atlases::ReleaseAllAndResetCaches() noexcept {
  // Device creation is rare and the lock is only ever held for short work that waits on nothing,
  // so waiting for it here is short; the reset must not overlap a lookup or a drain.
  while (!glyphLock_.TryEnter()) Sleep(1);
  atlases_.ForEach([](GlyphFont*, FontAtlases& atlases) {
    for (Slot& slot : atlases.slots) {
      if (IDirect3DTexture9* texture = slot.texture.exchange(nullptr)) texture->Release();
      if (slot.staging != nullptr) slot.staging->Release();
      slot.staging = nullptr;
      slot.seen = 0;
    }
  });
  for (GlyphFont* font = fonts_.First(); font != nullptr; font = font->next) ResetGlyphCache(font);
  glyphLock_.Leave();
}
