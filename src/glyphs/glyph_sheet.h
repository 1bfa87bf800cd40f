// The font sheet: the whole glyph font file in memory and the geometry of its grid. The file is an
// 18-byte image header (width at offset 12, height at 14, 16-bit little-endian) followed by
// width x height pixels of 4 bytes, stored bottom row first; the fourth byte of a pixel is its
// coverage. The checks at parsing are what keep every later read of the sheet inside the buffer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "glyphs/glyph_code.h"

constexpr uint32_t kSheetHeaderSize = 18;
// The largest font file the module takes: any sheet a 32-bit process can hold, and small enough
// that size + 4 and the file helpers' signed counts do not overflow.
constexpr int64_t kLargestGlyphFontFile = 0x7FFFFFF0;

class GlyphSheet {
 public:
  GlyphSheet() = default;
  ~GlyphSheet();
  GlyphSheet(const GlyphSheet&) = delete;
  GlyphSheet& operator=(const GlyphSheet&) = delete;
  GlyphSheet(GlyphSheet&& other) noexcept;

  // Takes ownership of `bytes` (a malloc'd buffer of size + 4 bytes, freed whatever the outcome).
  // False for a file shorter than its header claims, or a sheet narrower than 190 or lower than
  // 126 pixels (cells of size 0).
  bool Adopt(uint8_t* bytes, size_t size) noexcept;

  // Copies the glyph of `code` (a normalised code inside the sheet; others write nothing):
  // cellWidth x cellHeight pixels, rows `pitch` bytes apart, 4 bytes per pixel as stored or 1 byte
  // (the coverage) per pixel.
  void WriteGlyph(uint16_t code, uint8_t* destination, int32_t pitch, uint32_t bytesPerPixel) const noexcept;

  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  uint32_t CellWidth() const { return cellWidth_; }
  uint32_t CellHeight() const { return cellHeight_; }
  size_t FileSize() const { return size_; }
  const uint8_t* Bytes() const { return bytes_; }

 private:
  uint8_t* bytes_ = nullptr;
  size_t size_ = 0;  // bytes of the file, without the 4 spare bytes
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t cellWidth_ = 0;
  uint32_t cellHeight_ = 0;
};
