// Glyph font files from outside: whatever the bytes, the loader either refuses them or gives a font
// whose every glyph can be looked up, written and painted into atlas areas without reading past
// what the sheet keeps, in either form it keeps (coverage only, or four bytes per pixel).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/little_endian.h"
#include "glyphs/glyph_cell_updates.h"
#include "glyphs/glyph_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GlyphFont* font = CreateGlyphFontFromBytes(data, size);
  if (font == nullptr) return 0;
  const uint32_t cellWidth = font->sheet.CellWidth();
  const uint32_t cellHeight = font->sheet.CellHeight();
  std::vector<uint8_t> wide(size_t{cellWidth} * cellHeight * 4), narrow(size_t{cellWidth} * cellHeight);
  // The corners of the sheet and a few codes the input picks.
  uint32_t codes[] = {0x4081, 0xFE81, 0x40FE, 0xFEFE, 0x7F90, 'A', 0, 0xFFFF};
  for (size_t i = 0; i < 16; i += 2) codes[i / 2] ^= ReadLittleEndian16(data + i);
  for (uint32_t code : codes) {
    const GlyphCell* cell = LookupGlyph(font, code);
    if (cell == nullptr) continue;
    WriteGlyphPixels(font, cell, wide.data(), static_cast<int32_t>(cellWidth * 4), 4);
    WriteGlyphPixels(font, cell, narrow.data(), static_cast<int32_t>(cellWidth), 1);
    // One byte per pixel is the coverage of four, whichever form the sheet keeps.
    for (size_t i = 0; i < narrow.size(); ++i) {
      if (narrow[i] != wide[4 * i + 3]) std::abort();
    }
    font->atlas.WriteCell(font->sheet, *cell);
  }

  // Every live cell painted into the band of atlas rows around the first, cut at odd rows.
  GlyphCellUpdates updates;
  if (updates.Collect(font->cache, 0) && updates.Count() != 0) {
    const uint32_t top = updates.begin()->y + cellHeight / 3;
    const AtlasBox band{0, top, kAtlasWidth, top + cellHeight < kAtlasHeight ? top + cellHeight : kAtlasHeight};
    std::vector<uint8_t> pixels(size_t{band.Width()} * band.Height() * 4);
    PaintAtlasArea(font->sheet, updates.begin(), updates.Count(), band, pixels.data(),
                   static_cast<int32_t>(band.Width() * 4), 4);
  }
  FreeGlyphFont(font);
  return 0;
}
