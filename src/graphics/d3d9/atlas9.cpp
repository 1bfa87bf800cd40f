/*
 * Keeps one glyph atlas texture per device, font and pixel format in the default pool, and keeps
 * it current with the font's glyph cache by painting changed cells into a system-memory staging
 * surface and copying them over with UpdateSurface. The entry table is guarded by tableLock_, and
 * every device call is made outside it inside a ModuleWorkScope; a slot's kCreating state or
 * uploading flag keeps a second thread from starting the same work meanwhile. A slot's seen holds
 * the cache version last sent, and 0 means the atlas's texels are undefined and must be sent
 * whole. BeforeReset drops the textures and marks their slots lost, to be made again by Upload,
 * AtlasFor or Ensure. LetGoIfOnlyOurs releases everything once the module's own objects are all
 * that hold the device.
 */
#include "graphics/d3d9/atlas9.h"

#include <algorithm>
#include <utility>

#include "base/srw_lock.h"
#include "glyphs/glyph_cache_lock.h"
#include "glyphs/glyph_font.h"
#include "graphics/d3d9/d3d9_marked_objects.h"
#include "graphics/module_work.h"

namespace {

// Rows of a staging surface: 2 MiB at four bytes per pixel, instead of a second 32 MiB atlas. A new
// atlas is filled in bands of this many rows; a cell taller than that gets a surface of its height.
constexpr uint32_t kStagingRows = 256;

// Format 1 is the one-byte luminance format and any other the four-byte ARGB one; the two
// functions must agree, since BytesPerPixelOf sizes the painted rows of the surface D3dFormatOf
// makes.
D3DFORMAT D3dFormatOf(uint32_t format) { return format == 1 ? D3DFMT_L8 : D3DFMT_A8R8G8B8; }
uint32_t BytesPerPixelOf(uint32_t format) { return format == 1 ? 1 : 4; }

}  // namespace

// A slot's state copied out under the table lock so that the upload can run without it; texture
// and staging each carry a reference that UploadSlot gives back at its end.
struct D3d9Atlases::Work {
  IDirect3DDevice9* device;
  GlyphFont* font;
  Format format;
  IDirect3DTexture9* texture;  // a reference of the upload's own
  IDirect3DSurface9* staging;  // the slot's, or one made for this upload; a reference of its own
  bool madeStaging;
  uint32_t seen;
  GlyphCellUpdates updates;
};

D3d9Atlases::Format D3d9Atlases::FormatOf(AtlasLayout layout) noexcept {
  return layout == AtlasLayout::kCoverage ? kL8 : kArgb;
}

// A null device never matches, so a free entry (device null) is never found, even by a lookup with
// a null device.
D3d9Atlases::Entry* D3d9Atlases::FindEntry(const IDirect3DDevice9* device, const GlyphFont* font) noexcept {
  for (Entry& entry : entries_) {
    if (entry.device == device && entry.font == font && device != nullptr) return &entry;
  }
  return nullptr;
}

const D3d9Atlases::Entry* D3d9Atlases::FindEntry(const IDirect3DDevice9* device,
                                                 const GlyphFont* font) const noexcept {
  return const_cast<D3d9Atlases*>(this)->FindEntry(device, font);
}

// Called with tableLock_ held exclusively. The first free entry is claimed only after devices_
// accepts the device; when it does not, or every entry is taken, the result is null.
D3d9Atlases::Entry* D3d9Atlases::FindOrAddEntry(IDirect3DDevice9* device, GlyphFont* font) noexcept {
  if (Entry* entry = FindEntry(device, font)) return entry;
  for (Entry& entry : entries_) {
    if (entry.device != nullptr) continue;
    if (!devices_.Add(device)) return nullptr;
    entry.device = device;
    entry.font = font;
    return &entry;
  }
  return nullptr;
}

// A slot is due only when empty or lost, or when it failed and retryFailed is set. Setting
// kCreating under the lock makes a concurrent call find it not due, so at most one texture is made
// per slot.
void D3d9Atlases::Create(IDirect3DDevice9* device, GlyphFont* font, Format format, bool retryFailed) noexcept {
  if (device == nullptr || font == nullptr) return;
  bool wasLost = false;
  {
    ExclusiveLock hold(tableLock_);
    Entry* entry = FindOrAddEntry(device, font);
    if (entry == nullptr) return;
    Slot& slot = entry->slots[format];
    const bool due = slot.state == SlotState::kEmpty || slot.state == SlotState::kLost ||
                     (slot.state == SlotState::kFailed && retryFailed);
    if (!due) return;
    wasLost = slot.state == SlotState::kLost;
    slot.state = SlotState::kCreating;
  }
  // Outside the table lock: the creation passes through the module's own CreateTexture hook.
  IDirect3DTexture9* atlas = nullptr;
  {
    ModuleWorkScope ownWork;
    if (FAILED(device->CreateTexture(kAtlasWidth, kAtlasHeight, 1, 0, D3dFormatOf(format), D3DPOOL_DEFAULT, &atlas,
                                     nullptr))) {
      atlas = nullptr;
    }
  }
  {
    ExclusiveLock hold(tableLock_);
    // Looked up again: the entry may have been cleared while the lock was down, and only a slot
    // still in kCreating takes the new texture.
    Entry* entry = FindEntry(device, font);
    if (entry != nullptr && entry->slots[format].state == SlotState::kCreating) {
      Slot& slot = entry->slots[format];
      // seen 0 makes the next upload send the whole atlas. A failed creation from kEmpty becomes
      // kFailed and is retried only by Ensure; one from kLost stays kLost for Upload to retry.
      slot.texture = atlas;
      slot.seen = 0;
      // An atlas a Reset took is tried again at every frame until the device can make it again.
      slot.state = atlas != nullptr ? SlotState::kReady : wasLost ? SlotState::kLost : SlotState::kFailed;
      if (atlas != nullptr) marks_.Mark(atlas);
      // Null tells the code below that the table took the reference.
      atlas = nullptr;
    }
  }
  if (atlas != nullptr) {  // the entry went meanwhile
    ModuleWorkScope ownWork;
    atlas->Release();
  }
}

// Unlike AtlasFor and Upload, retries a slot whose creation failed.
void D3d9Atlases::Ensure(IDirect3DDevice9* device, GlyphFont* font) noexcept {
  Create(device, font, FormatOf(layouts_.Of(font)), true);
}

// The fast path needs only the shared lock. An atlas may still come back behind the cache: when
// the glyph lock is busy the upload is skipped, the slot stays kReady and its texture is returned.
IDirect3DTexture9* D3d9Atlases::AtlasFor(IDirect3DDevice9* device, GlyphFont* font) noexcept {
  const Format format = FormatOf(layouts_.Of(font));
  const uint32_t version = font != nullptr ? font->cache.Version() : 0;
  {
    SharedLock hold(tableLock_);
    const Entry* entry = FindEntry(device, font);
    if (entry != nullptr && entry->slots[format].state == SlotState::kReady && entry->slots[format].seen == version) {
      return entry->slots[format].texture;
    }
  }
  Create(device, font, format, false);
  AtlasUploadStats9 stats;
  UploadSlot(device, font, format, &stats);
  SharedLock hold(tableLock_);
  const Entry* entry = FindEntry(device, font);
  return entry != nullptr && entry->slots[format].state == SlotState::kReady ? entry->slots[format].texture : nullptr;
}

// Due slots are gathered under the shared lock into an array sized for every entry and format,
// then created and uploaded without it. A pass with nothing due leaves the last numbers as they
// were.
void D3d9Atlases::Upload(IDirect3DDevice9* device) noexcept {
  if (!devices_.Contains(device)) return;
  struct Due {
    GlyphFont* font;
    Format format;
    bool lost;
  };
  Due due[kMaxEntries * kFormatCount];
  size_t count = 0;
  {
    SharedLock hold(tableLock_);
    for (const Entry& entry : entries_) {
      if (entry.device != device) continue;
      const uint32_t version = entry.font->cache.Version();
      for (uint32_t format = 0; format < kFormatCount; ++format) {
        const Slot& slot = entry.slots[format];
        if (slot.state == SlotState::kLost || (slot.state == SlotState::kReady && slot.seen != version)) {
          due[count++] = {entry.font, static_cast<Format>(format), slot.state == SlotState::kLost};
        }
      }
    }
  }
  if (count == 0) return;
  AtlasUploadStats9 stats;
  for (size_t i = 0; i < count; ++i) {
    if (due[i].lost) Create(device, due[i].font, due[i].format, false);
    UploadSlot(device, due[i].font, due[i].format, &stats);
  }
  lastBytes_.store(stats.bytes, std::memory_order_release);
  lastCalls_.store(stats.calls, std::memory_order_release);
}

void D3d9Atlases::UploadSlot(IDirect3DDevice9* device, GlyphFont* font, Format format,
                             AtlasUploadStats9* stats) noexcept {
  if (font == nullptr) return;
  Work work{device, font, format, nullptr, nullptr, false, 0, {}};
  {
    ExclusiveLock hold(tableLock_);
    Entry* entry = FindEntry(device, font);
    if (entry == nullptr) return;
    Slot& slot = entry->slots[format];
    // Nothing to do when the slot is not ready, another thread is uploading it, or it already
    // shows the cache's version.
    if (slot.state != SlotState::kReady || slot.uploading || slot.seen == font->cache.Version()) return;
    slot.uploading = true;
    work.texture = slot.texture;
    work.texture->AddRef();
    work.staging = slot.staging;
    if (work.staging != nullptr) work.staging->AddRef();
    work.seen = slot.seen;
    work.updates = std::move(slot.updates);
  }

  // The lock is only tried, and held only while the changed places are copied out.
  bool collected = false;
  {
    GlyphCacheLockTry held(glyphLock_);
    // When the lock is busy nothing is collected or sent and seen stays as it was, so a later call
    // tries again.
    collected = held && work.updates.Collect(font->cache, work.seen);
  }
  const bool sent = collected && Send(work, stats);

  IDirect3DSurface9* unused = nullptr;
  {
    ExclusiveLock hold(tableLock_);
    Entry* entry = FindEntry(device, font);
    Slot* slot = entry != nullptr ? &entry->slots[format] : nullptr;
    if (slot != nullptr) {
      slot->uploading = false;
      // The pending updates go back to the slot even when nothing was sent, so no change is lost.
      slot->updates = std::move(work.updates);
      // A texture that a Reset took meanwhile owes everything to its successor (seen stays 0).
      if (sent && slot->texture == work.texture) slot->seen = slot->updates.Version();
      // A surface made by this upload is kept by the slot when it has none; otherwise it is
      // released below.
      if (work.madeStaging && slot->staging == nullptr) {
        slot->staging = work.staging;  // the table's reference from now on
        work.staging = nullptr;
      }
    }
    if (work.madeStaging && work.staging != nullptr) unused = work.staging;
  }
  // Outside the table lock: a last reference may destroy the device (see DeviceReleased).
  ModuleWorkScope ownWork;
  if (unused != nullptr) unused->Release();
  // A surface borrowed from the slot gives back the reference taken when the slot was copied out.
  if (work.staging != nullptr && !work.madeStaging) work.staging->Release();
  work.texture->Release();
}

// Paints the collected places into the staging surface and sends them to the atlas: a new atlas
// (seen 0) band by band over all of it, one behind only the boxes of the places that changed.
bool D3d9Atlases::Send(Work& work, AtlasUploadStats9* stats) noexcept {
  ModuleWorkScope ownWork;
  const GlyphSheet& sheet = work.font->sheet;
  const uint32_t bytesPerPixel = BytesPerPixelOf(work.format);
  // Example: with cells 300 rows tall, the surface is 300 rows, so one band always fits a whole
  // cell.
  const uint32_t stagingRows = std::max(kStagingRows, sheet.CellHeight());
  if (work.staging == nullptr) {
    if (FAILED(work.device->CreateOffscreenPlainSurface(kAtlasWidth, stagingRows, D3dFormatOf(work.format),
                                                        D3DPOOL_SYSTEMMEM, &work.staging, nullptr)) ||
        work.staging == nullptr) {
      work.staging = nullptr;
      return false;
    }
    work.madeStaging = true;
  }
  IDirect3DSurface9* level = nullptr;
  if (FAILED(work.texture->GetSurfaceLevel(0, &level)) || level == nullptr) return false;

  bool sent = true;
  // Locks only a box-sized rectangle at the staging surface's top left, paints it, and copies it
  // to the box's place on level 0. Once a step fails, every later area is skipped.
  auto sendArea = [&](AtlasBox box, const GlyphCellSnapshot* cells, size_t count) {
    if (!sent) return;
    RECT area{0, 0, static_cast<LONG>(box.Width()), static_cast<LONG>(box.Height())};
    D3DLOCKED_RECT locked{};
    if (FAILED(work.staging->LockRect(&locked, &area, 0))) {
      sent = false;
      return;
    }
    PaintAtlasArea(sheet, cells, count, box, static_cast<uint8_t*>(locked.pBits), locked.Pitch, bytesPerPixel);
    work.staging->UnlockRect();
    POINT at{static_cast<LONG>(box.left), static_cast<LONG>(box.top)};
    sent = locked.pBits != nullptr && SUCCEEDED(work.device->UpdateSurface(work.staging, &area, level, &at));
    const uint64_t bytes = uint64_t{box.Width()} * box.Height() * bytesPerPixel;
    stats->bytes += bytes;
    ++stats->calls;
    bytesSent_.fetch_add(bytes, std::memory_order_acq_rel);
  };

  // Each band is painted from the whole list of collected cells, and PaintAtlasArea places them
  // within the box; with 256 rows the bands start at 0, 256, 512 and so on, and the last is cut at
  // kAtlasHeight.
  if (work.seen == 0) {
    // A new atlas holds undefined texels: every row, the empty places as zeros.
    for (uint32_t top = 0; top < kAtlasHeight && sent; top += stagingRows) {
      sendArea(AtlasBox{0, top, kAtlasWidth, std::min(top + stagingRows, kAtlasHeight)}, work.updates.begin(),
               work.updates.Count());
    }
  } else {
    // The third argument is the count of whole cells across the atlas; integer division leaves any
    // remainder columns unused.
    work.updates.ForEachRun(sheet.CellWidth(), sheet.CellHeight(), kAtlasWidth / sheet.CellWidth(), sendArea);
  }
  level->Release();
  return sent;
}

// Default-pool textures are released before a Reset, while staging surfaces in system memory are
// kept. seen 0 makes the remade atlas be sent whole.
void D3d9Atlases::BeforeReset(IDirect3DDevice9* device) noexcept {
  if (!devices_.Contains(device)) return;
  IDirect3DTexture9* gone[kMaxEntries * kFormatCount];
  size_t count = 0;
  {
    ExclusiveLock hold(tableLock_);
    for (Entry& entry : entries_) {
      if (entry.device != device) continue;
      for (Slot& slot : entry.slots) {
        if (slot.texture == nullptr) continue;
        marks_.Unmark(slot.texture);
        gone[count++] = slot.texture;
        slot.texture = nullptr;
        slot.seen = 0;
        slot.state = SlotState::kLost;
      }
    }
  }
  ModuleWorkScope ownWork;
  for (size_t i = 0; i < count; ++i) gone[i]->Release();
}

// Counts one per texture and staging surface this device's slots hold. Example: two textures and
// one staging surface give 3, so only a remaining of 3 lets everything go. Removing the device
// makes Upload and BeforeReset skip it from then on.
void D3d9Atlases::LetGoIfOnlyOurs(IDirect3DDevice9* device, ULONG remaining) noexcept {
  IUnknown* gone[kMaxEntries * kFormatCount * 2];
  size_t count = 0;
  {
    ExclusiveLock hold(tableLock_);
    ULONG ours = 0;
    for (const Entry& entry : entries_) {
      if (entry.device != device) continue;
      for (const Slot& slot : entry.slots) ours += (slot.texture != nullptr) + (slot.staging != nullptr);
    }
    if (remaining != ours) return;  // the game (or something of it) still holds the device
    for (Entry& entry : entries_) {
      if (entry.device != device) continue;
      for (Slot& slot : entry.slots) {
        if (slot.texture != nullptr) {
          marks_.Unmark(slot.texture);
          gone[count++] = slot.texture;
        }
        if (slot.staging != nullptr) gone[count++] = slot.staging;
      }
      entry = Entry{};
    }
    devices_.Remove(device);
  }
  // The last of these releases destroys the device.
  ModuleWorkScope ownWork;
  for (size_t i = 0; i < count; ++i) gone[i]->Release();
}

// The marks give a quick rejection without the table lock, and the slot scan under the shared lock
// confirms a hit.
bool D3d9Atlases::IsModuleTexture(const void* texture) const noexcept {
  if (texture == nullptr || !marks_.Contains(texture)) return false;
  SharedLock hold(tableLock_);
  for (const Entry& entry : entries_) {
    for (const Slot& slot : entry.slots) {
      if (slot.texture == texture) return true;
    }
  }
  return false;
}

// Neither creates nor uploads, so the texture may be null or behind the cache.
IDirect3DTexture9* D3d9Atlases::Peek(IDirect3DDevice9* device, const GlyphFont* font,
                                     AtlasLayout layout) const noexcept {
  SharedLock hold(tableLock_);
  const Entry* entry = FindEntry(device, font);
  return entry != nullptr ? entry->slots[FormatOf(layout)].texture : nullptr;
}

// The numbers of the last Upload pass that had anything due; uploads made through AtlasFor are not
// counted here.
AtlasUploadStats9 D3d9Atlases::LastUpload() const noexcept {
  AtlasUploadStats9 stats;
  stats.bytes = lastBytes_.load(std::memory_order_acquire);
  stats.calls = lastCalls_.load(std::memory_order_acquire);
  return stats;
}
