// The Direct3D 11 atlas textures, kept per device and font (d3d11_devices.h holds them). A font
// gets an atlas texture, with its shader-resource view, on every device where one of its font
// textures is recognised or bound, in the layout its latest recognised font texture asks for: four
// bytes per pixel (B8G8R8A8, the byte order the glyph sheet stores), or the coverage byte alone as
// R8 or A8. An atlas of another layout made earlier on that device is kept, is no longer written,
// and catches up when its layout is asked for again.
//
// Atlases are default-usage textures, made empty and brought up to date by cells after bindings
// on their device's immediate context: a new one band by band from every live cell, through a
// small buffer; one that holds an earlier version of the glyph cache, only the cells changed
// since, as boxes of neighbouring cells (glyph_cell_updates.h). The glyph cache lock is held only
// while the changes are collected; atlases are made, painted and sent outside it.
//
// The atlas epoch moves whenever an atlas is made or a font's layout changes: what was found
// before (a view's stand-in, "every atlas is up to date") is looked at again.
#pragma once
#include <d3d11.h>

#include <atomic>
#include <cstdint>

#include "glyphs/glyph_font.h"
#include "graphics/atlas_layout.h"
#include "graphics/d3d11/d3d11_devices.h"
#include "graphics/font_layouts.h"

class D3d11FontTags;
class GlyphCacheLock;

// The layout a font texture of this format asks its font's atlas for: R8 and A8 hold the coverage
// byte alone, every other format four bytes per atlas pixel.
AtlasLayout AtlasLayoutOf11(DXGI_FORMAT format);

// An atlas as found: it lives as long as its device.
struct AtlasObjects11 {
  ID3D11Texture2D* texture;
  ID3D11ShaderResourceView* view;
  DXGI_FORMAT format;
};

// A held reference to one atlas, for code that keeps it past its device's life (tests).
class AtlasRef11 {
 public:
  AtlasRef11() = default;
  ~AtlasRef11() { Reset(); }
  AtlasRef11(const AtlasRef11&) = delete;
  AtlasRef11& operator=(const AtlasRef11&) = delete;

  ID3D11Texture2D* Texture() const { return atlas_.texture; }
  ID3D11ShaderResourceView* View() const { return atlas_.view; }
  DXGI_FORMAT Format() const { return atlas_.format; }
  explicit operator bool() const { return atlas_.texture != nullptr; }

  void Hold(const AtlasObjects11& atlas);
  void Reset();

 private:
  AtlasObjects11 atlas_{nullptr, nullptr, DXGI_FORMAT_UNKNOWN};
};

class D3d11Atlases {
 public:
  // The atlases are tagged like the font textures they stand in for, through `tags`.
  D3d11Atlases(FontList& fonts, GlyphCacheLock& glyphLock, D3d11FontTags& tags, D3d11Devices& devices) noexcept
      : fonts_(fonts), glyphLock_(glyphLock), tags_(tags), devices_(devices) {}
  D3d11Atlases(const D3d11Atlases&) = delete;
  D3d11Atlases& operator=(const D3d11Atlases&) = delete;

  // The layout of the font's texture most recently recognised (kNone before any).
  AtlasLayout LayoutOf(const GlyphFont* font) const noexcept { return layouts_.Of(font); }
  void NoteLayout(GlyphFont* font, AtlasLayout layout) noexcept;

  uint32_t Epoch() const noexcept { return epoch_.load(std::memory_order_acquire); }

  // At the recognition of one of the font's textures on the device: the atlas of the font's
  // current layout exists there afterwards, unless it cannot be made (a creation that failed before
  // is tried again here).
  void Ensure(GlyphFont* font, ID3D11Device* device) noexcept;

  // The atlas that stands in for the font's textures on the device, in the font's current layout,
  // made now if it is missing and its creation has not failed before. False when there is none.
  bool Find(GlyphFont* font, ID3D11Device* device, AtlasObjects11* atlas) noexcept;
  bool Acquire(GlyphFont* font, ID3D11Device* device, AtlasRef11* atlas) noexcept;

  // The glyph cache version the font's current atlas on the device holds (0: none, or nothing yet).
  uint32_t SeenVersion(GlyphFont* font, ID3D11Device* device) const noexcept;

  // At a pixel-shader binding on the context: when the context is a device's immediate one, that
  // device's current atlases receive the cells they lack. A few loads when every atlas is up to
  // date; skipped (the cells stay owed) while the glyph cache lock is busy.
  void Upload(ID3D11DeviceContext* context) noexcept {
    if (SettledMark() != settled_.load(std::memory_order_acquire)) UploadOwed(context);
  }

 private:
  // The fonts' cache versions and the epoch, summed: every one of them only grows, so the sum is
  // another whenever any of them moved.
  uint32_t SettledMark() const noexcept {
    uint32_t mark = epoch_.load(std::memory_order_acquire);
    for (const GlyphFont* font = fonts_.First(); font != nullptr; font = font->next) mark += font->cache.Version();
    return mark;
  }
  AtlasFormat11 CurrentFormat(const GlyphFont* font) const noexcept;
  void UploadOwed(ID3D11DeviceContext* context) noexcept;
  void Settle() noexcept;
  bool Create(DeviceRecord11& record, GlyphFont* font, AtlasFormat11 format, AtlasTexture11& atlas) noexcept;
  void BringUpToDate(ID3D11DeviceContext* context, const GlyphFont& font, AtlasFormat11 format,
                     AtlasTexture11& atlas) noexcept;
  bool Find(GlyphFont* font, ID3D11Device* device, bool retryFailed, AtlasObjects11* atlas) noexcept;

  FontList& fonts_;
  GlyphCacheLock& glyphLock_;
  D3d11FontTags& tags_;
  D3d11Devices& devices_;
  FontLayouts layouts_;

  // Never 0: a stand-in cached under epoch 0 is none.
  std::atomic<uint32_t> epoch_{1};
  // The settled mark at which every current atlas was last found up to date: a binding that finds
  // the same mark has nothing to upload. (0 is no mark: the epoch starts at 1.)
  std::atomic<uint32_t> settled_{0};
};
