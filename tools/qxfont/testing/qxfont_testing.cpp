/*
 * Test helpers that go through the module itself: they load a sheet, copy one glyph with its ink
 * box, and give the sheet code of a code point.
 */
#include "qxfont_testing.h"

#include <algorithm>

#include "code_page_936.h"
#include "support/temp_dir.h"

FontPtr LoadSheet(const std::string& path) {
  const std::string bytes = ReadWholeFile(path);
  return FontPtr(CreateGlyphFontFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// A code not in the font gives a default image. Rows are scanned top down, so the first inked
// pixel sets top and the last sets bottom; all four bounds are inclusive.
GlyphImage ModuleGlyph(GlyphFont* font, uint16_t code) {
  GlyphImage image;
  const GlyphCell* cell = LookupGlyph(font, code);
  if (cell == nullptr) return image;
  image.width = font->sheet.CellWidth();
  image.height = font->sheet.CellHeight();
  image.coverage.assign(size_t{image.width} * image.height, 0);
  WriteGlyphPixels(font, cell, image.coverage.data(), static_cast<int32_t>(image.width), 1);
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      if (image.coverage[size_t{y} * image.width + x] == 0) continue;
      if (image.left < 0) image.left = image.right = static_cast<int>(x), image.top = static_cast<int>(y);
      image.left = std::min(image.left, static_cast<int>(x));
      image.right = std::max(image.right, static_cast<int>(x));
      image.bottom = static_cast<int>(y);
    }
  }
  return image;
}

uint16_t CodeOf(uint32_t codePoint) {
  // ASCII maps to its 0xAA-row code first. Otherwise only a two-byte code page 936 encoding has a
  // code, and anything else gives 0.
  if (HasAsciiPrivateGlyph(codePoint)) return AsciiPrivateGlyphCode(codePoint);
  const Cp936Char c = EncodeCp936(codePoint);
  return c.length == 2 ? GlyphCodeOf(c.bytes[0], c.bytes[1]) : 0;
}
