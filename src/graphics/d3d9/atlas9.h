// The Direct3D 9 atlas textures, kept per font: one of A8R8G8B8 and one of L8, each created on the
// device of the first font texture recognised in its format. A plain device's atlas is a managed
// texture written band by band through LockRect; a device of the 9Ex runtime refuses the managed
// pool, so its atlas lives in the default pool and receives its bands from a small system-memory
// surface through UpdateSurface. Either way only the rows the CPU atlas changed since the texture
// last saw it are sent, and a new texture is owed every row.
//
// A font's entry also holds its current layout: the layout of its font texture most recently
// recognised, which decides the atlas that stands in for its textures.
#pragma once
#include <d3d9.h>

#include <atomic>
#include <cstdint>

#include "glyphs/cpu_atlas.h"
#include "graphics/atlas_layout.h"
#include "graphics/per_font.h"

class FontList;
class GlyphCacheLock;
struct GlyphFont;

// What an upload sent, over all atlas textures: for benchmarks.
struct AtlasUploadStats9 {
  uint64_t bytes = 0;
  uint32_t calls = 0;  // band locks and UpdateSurface calls
};

class D3d9Atlases {
 public:
  D3d9Atlases(FontList& fonts, GlyphCacheLock& glyphLock) noexcept : fonts_(fonts), glyphLock_(glyphLock) {}
  D3d9Atlases(const D3d9Atlases&) = delete;
  D3d9Atlases& operator=(const D3d9Atlases&) = delete;

  // The layout of the font's texture most recently recognised (kNone before any).
  AtlasLayout LayoutOf(const GlyphFont* font) const noexcept;
  // A font texture of this layout was recognised: the font's atlas of that layout stands in for
  // its textures from now on.
  void NoteLayout(GlyphFont* font, AtlasLayout layout) noexcept;

  // Creates the font's atlas of its current layout on the device of `texture`, unless it exists.
  // Two threads racing here create one texture; the other is released.
  void CreateAtlasTexture(IDirect3DResource9* texture, GlyphFont* font) noexcept;
  // The atlas texture that stands in for the font's textures now (may be null). No reference added.
  IDirect3DTexture9* AtlasTextureFor(const GlyphFont* font) const noexcept;
  // True for the module's own textures: they are never keyed, recognised or replaced.
  bool IsModuleTexture(const IDirect3DBaseTexture9* texture) const noexcept;

  // Sends queued glyphs to every font's atlas textures. Skips (and leaves everything owed) when
  // the glyph cache lock is busy.
  void Upload() noexcept;
  AtlasUploadStats9 LastUpload() const noexcept { return lastUpload_; }

  // Before a new plain device exists: every atlas is released and every glyph cache starts afresh,
  // so the new device's atlases are filled from nothing.
  void ReleaseAllAndResetCaches() noexcept;

 private:
  enum class Format { kArgb, kL8 };

  struct Slot {
    std::atomic<IDirect3DTexture9*> texture{nullptr};
    // Under the glyph cache lock:
    uint32_t seen = 0;                     // the CPU atlas version the texture holds
    IDirect3DSurface9* staging = nullptr;  // default-pool atlases: the rows on their way
  };

  struct FontAtlases {
    std::atomic<AtlasLayout> layout{AtlasLayout::kNone};
    Slot slots[2];  // indexed by Format
  };

  static Format FormatOf(AtlasLayout layout) noexcept;
  static D3DFORMAT D3dFormatOf(Format format) noexcept;
  static uint32_t BytesPerPixelOf(Format format) noexcept;
  void UploadSlot(GlyphFont* font, Slot& slot, Format format) noexcept;
  bool CopyIntoManaged(IDirect3DTexture9* texture, const CpuAtlas& cpu, AtlasRows rows,
                       uint32_t bytesPerPixel) noexcept;
  bool SendThroughStaging(IDirect3DTexture9* texture, Slot& slot, Format format, const CpuAtlas& cpu,
                          AtlasRows rows) noexcept;

  FontList& fonts_;
  GlyphCacheLock& glyphLock_;
  PerFont<FontAtlases> atlases_;
  AtlasUploadStats9 lastUpload_;  // under the glyph cache lock
};
