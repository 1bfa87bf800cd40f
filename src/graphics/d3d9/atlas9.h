// The Direct3D 9 atlas textures, kept per device and font: a font gets an atlas on every device
// where one of its font textures is recognised or bound, in the format its latest recognised font
// texture asks for (A8R8G8B8 as the sheet stores its pixels, or L8: the coverage). An atlas of the
// other format made earlier on that device is kept and still receives every glyph.
//
// Atlases live in the default pool on plain and 9Ex devices alike: a managed texture would make the
// runtime keep a second, hidden 32 MiB copy in the game's address space. They are filled through a
// small system-memory surface per atlas and UpdateSurface: a new atlas band by band from every live
// cell, an atlas that is behind with the cells changed since, joined where they sit side by side.
// The glyph cache lock is held only to collect what changed; creating, painting and sending run
// outside it, so the game's text lookups never find it busy because of an atlas.
//
// Devices come and go. An atlas, like every resource, holds a reference to its device; the module
// never lets that keep a device alive. Every Release of a device reports how many references are
// left, and each atlas and staging surface of the table holds exactly one: a Release that leaves
// exactly those is the game letting go (nothing else holds the device, so no other thread can add
// one meanwhile), and the device's atlases go with it, the last one destroying the device. A plain
// device's Reset refuses to run while default-pool resources live: its atlases go before the
// Reset and are made and filled again at the next bind or frame.
#pragma once
#include <windows.h>
#include <d3d9.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/pointer_set.h"
#include "glyphs/glyph_cell_updates.h"
#include "graphics/atlas_layout.h"
#include "graphics/font_layouts.h"

class D3d9MarkedObjects;
class FontList;
class GlyphCacheLock;
struct GlyphFont;

// What the uploads of one Upload or AtlasFor call sent: for benchmarks.
struct AtlasUploadStats9 {
  uint64_t bytes = 0;
  uint32_t calls = 0;  // UpdateSurface calls
};

class D3d9Atlases {
 public:
  // The module's atlases are marked in `marks` while they live.
  D3d9Atlases(FontList& fonts, GlyphCacheLock& glyphLock, D3d9MarkedObjects& marks) noexcept
      : fonts_(fonts), glyphLock_(glyphLock), marks_(marks) {}
  D3d9Atlases(const D3d9Atlases&) = delete;
  D3d9Atlases& operator=(const D3d9Atlases&) = delete;

  // The layout of the font's texture most recently recognised (kNone before any).
  AtlasLayout LayoutOf(const GlyphFont* font) const noexcept { return layouts_.Of(font); }
  void NoteLayout(GlyphFont* font, AtlasLayout layout) noexcept { layouts_.Note(font, layout); }

  // At the recognition of one of the font's textures on the device: the font's atlas of its
  // current layout exists there afterwards, unless it cannot be made (a creation that failed
  // before is tried again here).
  void Ensure(IDirect3DDevice9* device, GlyphFont* font) noexcept;

  // The atlas that stands in for the font's textures on the device, in the font's current layout,
  // brought up to date as far as the glyph cache lock allows; made now if it is missing and its
  // creation has not failed before. Null when there is none. No reference is added: the atlas
  // lives while the game holds the device.
  IDirect3DTexture9* AtlasFor(IDirect3DDevice9* device, GlyphFont* font) noexcept;

  // Once a frame: every atlas on the device receives the places it has not seen, and atlases a
  // Reset took are made and filled again. Nearly free when the device has no atlas or nothing is
  // new; skipped (everything stays owed) when the glyph cache lock is busy.
  void Upload(IDirect3DDevice9* device) noexcept;

  // Before a plain device's Reset: the device's atlases go (its staging surfaces, in system memory,
  // stay); they come back at the next bind or frame. A Reset that fails leaves them to come back
  // once the device can make them.
  void BeforeReset(IDirect3DDevice9* device) noexcept;

  // After a Release of the device that left `remaining` references. Costs a compare for devices
  // without atlases.
  void DeviceReleased(IDirect3DDevice9* device, ULONG remaining) noexcept {
    if (devices_.Contains(device)) LetGoIfOnlyOurs(device, remaining);
  }

  // Whether the device has atlases (or entries for them): a compare.
  bool HasAtlasesOn(const IDirect3DDevice9* device) const noexcept { return devices_.Contains(device); }
  // True for the module's own atlases.
  bool IsModuleTexture(const void* texture) const noexcept;
  // The atlas of the font on the device in the given layout, as it stands (no creation, no upload).
  IDirect3DTexture9* Peek(IDirect3DDevice9* device, const GlyphFont* font, AtlasLayout layout) const noexcept;

  AtlasUploadStats9 LastUpload() const noexcept;
  // Bytes sent to atlases since the start, counted as each UpdateSurface is made.
  uint64_t BytesSent() const noexcept { return bytesSent_.load(std::memory_order_acquire); }

 private:
  // (device, font) pairs that hold atlases at once. A device's entries go when the game lets go of
  // the device, so this bounds only devices alive together.
  static constexpr size_t kMaxEntries = 16;

  enum Format : uint32_t { kArgb, kL8, kFormatCount };
  enum class SlotState : uint8_t { kEmpty, kCreating, kReady, kFailed, kLost };

  struct Slot {
    SlotState state = SlotState::kEmpty;
    bool uploading = false;  // one thread at a time paints and sends into it
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* staging = nullptr;  // the atlas's way in: a few hundred rows of system memory
    uint32_t seen = 0;                     // the glyph cache version the texture holds; 0: nothing yet
    GlyphCellUpdates updates;              // reused from one upload to the next
  };

  struct Entry {
    IDirect3DDevice9* device = nullptr;  // the key; called through only inside the game's calls on it
    GlyphFont* font = nullptr;
    Slot slots[kFormatCount];
  };

  // What an upload works with outside the table lock.
  struct Work;

  static Format FormatOf(AtlasLayout layout) noexcept;
  Entry* FindEntry(const IDirect3DDevice9* device, const GlyphFont* font) noexcept;
  const Entry* FindEntry(const IDirect3DDevice9* device, const GlyphFont* font) const noexcept;
  Entry* FindOrAddEntry(IDirect3DDevice9* device, GlyphFont* font) noexcept;
  void Create(IDirect3DDevice9* device, GlyphFont* font, Format format, bool retryFailed) noexcept;
  void UploadSlot(IDirect3DDevice9* device, GlyphFont* font, Format format, AtlasUploadStats9* stats) noexcept;
  bool Send(Work& work, AtlasUploadStats9* stats) noexcept;
  void LetGoIfOnlyOurs(IDirect3DDevice9* device, ULONG remaining) noexcept;

  FontList& fonts_;
  GlyphCacheLock& glyphLock_;
  D3d9MarkedObjects& marks_;
  FontLayouts layouts_;

  // Guards the table. Held only for bookkeeping: never across a call into the runtime, which may
  // come back into the module (a resource's last Release releases its device, and DeviceReleased
  // takes this lock).
  mutable SRWLOCK tableLock_ = SRWLOCK_INIT;
  Entry entries_[kMaxEntries];
  PointerSet<kMaxEntries> devices_;  // the devices with entries: DeviceReleased's first compare

  std::atomic<uint64_t> bytesSent_{0};
  std::atomic<uint64_t> lastBytes_{0};
  std::atomic<uint32_t> lastCalls_{0};
};
