// Glyph font files from outside: whatever the bytes, the loader either refuses them or gives a font
// whose every glyph can be looked up and written without reading past the sheet.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/little_endian.h"
#include "glyphs/glyph_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GlyphFont* font = CreateGlyphFontFromBytes(data, size);
  if (font == nullptr) return 0;
  const uint32_t cellWidth = font->sheet.CellWidth();
  std::vector<uint8_t> cellPixels(size_t{cellWidth} * font->sheet.CellHeight() * 4);
  // The corners of the sheet and a few codes the input picks.
  uint32_t codes[] = {0x4081, 0xFE81, 0x40FE, 0xFEFE, 0x7F90, 'A', 0, 0xFFFF};
  for (size_t i = 0; i < 16; i += 2) codes[i / 2] ^= ReadLittleEndian16(data + i);
  for (uint32_t code : codes) {
    const GlyphCell* cell = LookupGlyph(font, code);
    if (cell == nullptr) continue;
    WriteGlyphPixels(font, cell, cellPixels.data(), static_cast<int32_t>(cellWidth * 4), 4);
    font->atlas.WriteCell(font->sheet, *cell);
  }
  FreeGlyphFont(font);
  return 0;
}
