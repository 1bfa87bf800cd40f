// The Direct3D 11 atlas textures, kept per device and font. A font gets an atlas texture, with its
// shader-resource view, on every device where one of its font textures is recognised or bound, in
// the layout its latest recognised font texture asks for: four bytes per pixel (B8G8R8A8, the
// byte order the glyph sheet stores), or the coverage byte alone as R8 or A8. An atlas of another
// layout made earlier on that device is kept, is no longer written, and catches up when its layout
// is asked for again.
//
// Atlases are default-usage textures: after a binding the context's device's atlases receive
// only the rows the CPU atlas changed since each texture last saw it, through UpdateSubresource,
// so a few new glyphs cost a few rows and never the whole 32 MiB.
//
// An atlas keeps its device alive, as every device child does. When a Release of the device
// leaves exactly the references the atlases hold, the game has let go of the device: its atlases
// are released and the device can go.
#pragma once
#include <windows.h>
#include <d3d11.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "graphics/atlas_layout.h"
#include "graphics/font_layouts.h"

class D3d11FontTags;
class FontList;
class GlyphCacheLock;
struct GlyphFont;

// The layout a font texture of this format asks its font's atlas for: R8 and A8 hold the coverage
// byte alone, every other format four bytes per atlas pixel.
AtlasLayout AtlasLayoutOf11(DXGI_FORMAT format);

// A held reference to one atlas: its texture and view stay alive while the object lives.
class AtlasRef11 {
 public:
  AtlasRef11() = default;
  ~AtlasRef11() { Reset(); }
  AtlasRef11(const AtlasRef11&) = delete;
  AtlasRef11& operator=(const AtlasRef11&) = delete;

  ID3D11Texture2D* Texture() const { return texture_; }
  ID3D11ShaderResourceView* View() const { return view_; }
  DXGI_FORMAT Format() const { return format_; }
  explicit operator bool() const { return texture_ != nullptr; }

  // Takes a reference to both (null: empty).
  void Hold(ID3D11Texture2D* texture, ID3D11ShaderResourceView* view, DXGI_FORMAT format);
  void Reset() {
    if (view_ != nullptr) view_->Release();
    if (texture_ != nullptr) texture_->Release();
    texture_ = nullptr;
    view_ = nullptr;
    format_ = DXGI_FORMAT_UNKNOWN;
  }

 private:
  ID3D11Texture2D* texture_ = nullptr;
  ID3D11ShaderResourceView* view_ = nullptr;
  DXGI_FORMAT format_ = DXGI_FORMAT_UNKNOWN;
};

class D3d11Atlases {
 public:
  // The atlases are tagged like the font textures they stand in for, through `tags`.
  D3d11Atlases(FontList& fonts, GlyphCacheLock& glyphLock, D3d11FontTags& tags) noexcept
      : fonts_(fonts), glyphLock_(glyphLock), tags_(tags) {}
  D3d11Atlases(const D3d11Atlases&) = delete;
  D3d11Atlases& operator=(const D3d11Atlases&) = delete;

  // The layout of the font's texture most recently recognised (kNone before any).
  AtlasLayout LayoutOf(const GlyphFont* font) const noexcept { return layouts_.Of(font); }
  void NoteLayout(GlyphFont* font, AtlasLayout layout) noexcept { layouts_.Note(font, layout); }

  // At the recognition of one of the font's textures on the device: the atlas of the font's
  // current layout exists there afterwards, unless it cannot be made (a creation that failed
  // before is tried again here).
  void Ensure(GlyphFont* font, ID3D11Device* device) noexcept;

  // The atlas that stands in for the font's textures on the device, in the font's current layout,
  // made now if it is missing and its creation has not failed before. False when there is none, or
  // while another thread is making it.
  bool Acquire(GlyphFont* font, ID3D11Device* device, AtlasRef11* atlas) noexcept;

  // After a pixel-shader binding on the context: queued glyphs reach the CPU atlases, and the
  // atlases of the context's device receive the rows they have not seen. Nearly free when nothing
  // is queued or owed; skipped (the rows stay owed) when the glyph cache lock is busy, and on
  // deferred contexts, whose commands may never run.
  void Upload(ID3D11DeviceContext* context) noexcept;

  // After a Release of the device that left `remaining` references.
  void DeviceReleased(ID3D11Device* device, unsigned long remaining) noexcept;

 private:
  // (device, font) pairs that hold atlases at once. A device's entries go when the game lets go of
  // the device, so this bounds only devices alive together.
  static constexpr size_t kMaxEntries = 16;

  enum Format : uint32_t { kBgra, kR8, kA8, kFormatCount };
  enum class SlotState : uint8_t { kEmpty, kCreating, kReady, kFailed };

  // One atlas texture of one font on one device, in one format.
  struct Slot {
    SlotState state = SlotState::kEmpty;
    ID3D11Texture2D* texture = nullptr;
    ID3D11ShaderResourceView* view = nullptr;
    uint32_t seen = 0;     // the CPU atlas version the texture holds
    ULONG deviceRefs = 0;  // references to the device that the texture and view hold
    bool owed = false;     // may lack rows (set whenever in doubt; cleared by a recount)
  };

  struct Entry {
    ID3D11Device* device = nullptr;  // the key only: never called through from here
    // The device's immediate context, where its atlases are uploaded; also only compared. It lives
    // as long as the device, which the entry's atlases keep alive.
    ID3D11DeviceContext* immediate = nullptr;
    GlyphFont* font = nullptr;
    Slot slots[kFormatCount];
  };

  struct NewAtlas;
  static void Release(NewAtlas& atlas) noexcept;

  Format CurrentFormat(const GlyphFont* font) const noexcept;
  Entry* FindEntry(ID3D11Device* device, GlyphFont* font) noexcept;
  Entry* FindOrAddEntry(ID3D11Device* device, GlyphFont* font) noexcept;
  void NoteOwedLocked() noexcept;
  void NoteOwed() noexcept;
  NewAtlas CreateAtlas(GlyphFont* font, ID3D11Device* device, Format format) noexcept;
  bool Acquire(GlyphFont* font, ID3D11Device* device, bool retryFailed, AtlasRef11* atlas) noexcept;
  bool HoldCurrent(GlyphFont* font, ID3D11Device* device, AtlasRef11* atlas, uint32_t* seen) noexcept;
  void StoreSeen(ID3D11Texture2D* texture, uint32_t version) noexcept;
  void RecountOwed() noexcept;
  bool OwedOn(ID3D11DeviceContext* context) noexcept;
  bool AnyGlyphQueued() const noexcept;

  FontList& fonts_;
  GlyphCacheLock& glyphLock_;
  D3d11FontTags& tags_;
  FontLayouts layouts_;

  // Guards the table. Held only for short bookkeeping: never across a call into the runtime that
  // can come back into the module (AddRef excepted), so a Release that runs DeviceReleased never
  // finds it held by its own thread.
  SRWLOCK tableLock_ = SRWLOCK_INIT;
  Entry entries_[kMaxEntries];
  // Non-zero while some atlas of a current format may lack rows; recounted by every upload. Lets a
  // binding skip all upload work when nothing is queued and nothing is owed, without a look at the
  // table; the table's own flags then say whether it is this context's device that is owed.
  std::atomic<uint32_t> owedAtlases_{0};
  // The most device references a device's atlases have held: a Release that leaves more cannot be
  // the game letting go.
  std::atomic<ULONG> mostDeviceRefs_{0};
};
