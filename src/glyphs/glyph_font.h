// A loaded glyph font: the sheet (the grid of the file), the least-recently-used cache that places
// the characters in use into the 2048 x 4096 atlas, and the CPU copy of that atlas (until the
// graphics code has switched to glyph_cell_updates.h). Nothing here is graphics-specific: each
// graphics API keeps its own atlas textures beside its handlers, keyed by font.
//
// Fonts live until the process ends in the module (handlers keep pointers to them and their
// cells); tests and tools may free them.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "glyphs/cpu_atlas.h"
#include "glyphs/glyph_cache.h"
#include "glyphs/glyph_sheet.h"

struct GlyphFont {
  explicit GlyphFont(GlyphSheet&& glyphSheet) noexcept
      : sheet(static_cast<GlyphSheet&&>(glyphSheet)), cache(sheet.CellWidth(), sheet.CellHeight()) {}

  wchar_t path[260] = {};
  const GlyphSheet sheet;
  GlyphCache cache;  // guarded by the glyph cache lock
  CpuAtlas atlas;
  // Pixel format code of the game font texture most recently recognised for this font: 0 at first;
  // 50 or 61 mean one byte per pixel, anything else four. Written by the graphics handlers at
  // recognition and read on other threads without the lock.
  std::atomic<uint32_t> textureFormat{0};
  GlyphFont* next = nullptr;  // in its FontList
};

// The bytes per pixel of atlases that follow a font texture of this format.
constexpr uint32_t AtlasBytesPerPixel(uint32_t textureFormat) {
  return textureFormat == 50 || textureFormat == 61 ? 1 : 4;
}

// The loaded fonts, newest first. The module loads one; lookups that name no font use the first.
class FontList {
 public:
  GlyphFont* First() const { return head_.load(std::memory_order_acquire); }
  // Puts the font at the head; null is ignored.
  void Add(GlyphFont* font) noexcept;
  // For tests and tools: unlinks the font if it is listed (the module never removes one).
  void Remove(GlyphFont* font) noexcept;

 private:
  std::atomic<GlyphFont*> head_{nullptr};
};

// Reads the font file (an 8-bit path) in pieces and checks it: a sheet of at least 190 x 126
// pixels whose pixels are all in the file, and a CPU atlas that can be allocated. Null on any
// failure.
GlyphFont* LoadGlyphFont(const char* path) noexcept;
// The same checks and font for a file already in memory (what is kept of it is copied).
GlyphFont* CreateGlyphFontFromBytes(const uint8_t* data, size_t size) noexcept;
// For tests and tools only: the module never frees a font.
void FreeGlyphFont(GlyphFont* font) noexcept;

// The operations of the glyph cache on a font; the caller holds the glyph cache lock. A null font
// gives null and does nothing.
const GlyphCell* LookupGlyph(GlyphFont* font, uint32_t code) noexcept;
// The older way of the graphics code (see cpu_atlas.h).
PendingGlyph* TakePendingGlyphs(GlyphFont* font) noexcept;
// Empties the cache and the CPU atlas, as after loading.
void ResetGlyphCache(GlyphFont* font) noexcept;

// Copies the glyph of the cell's current code from the sheet: cell width x cell height pixels,
// rows `pitch` bytes apart, 4 bytes per pixel as stored or 1 byte (the coverage) per pixel.
void WriteGlyphPixels(const GlyphFont* font, const GlyphCell* cell, uint8_t* destination, int32_t pitch,
                      uint32_t bytesPerPixel) noexcept;
