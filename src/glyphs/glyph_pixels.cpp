// Moving one glyph from the font sheet into an atlas. The sheet is stored bottom row first, so a
// glyph's top row is the higher file offset.
#include <cstring>

#include "glyphs/glyph_font.h"

void WriteGlyphPixels(const GlyphFont* font, const GlyphCell* cell, uint8_t* destination, int32_t pitch,
                      uint32_t bytesPerPixel) noexcept {
  if (font == nullptr || font->sheet == nullptr || cell == nullptr || destination == nullptr) return;
  if (bytesPerPixel != 1 && bytesPerPixel != 4) return;
  // Read the code once: a drain may write a cell outside the lock while a lookup reassigns it.
  const uint32_t code = cell->code;
  const uint32_t lead = code & 0xFF;
  const uint32_t trail = code >> 8;
  // Codes outside the sheet never get a cell from a lookup; a cell written by hand is still checked.
  if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE) return;
  const uint32_t sheetRow = lead - 0x81;
  const uint32_t sheetColumn = trail <= 0x7E ? trail - 0x40 : trail - 0x41;

  const uint32_t width = font->cellWidth;
  for (uint32_t i = 0; i < font->cellHeight; ++i) {
    const size_t sheetY = font->sheetHeight - 1 - (sheetRow * font->cellHeight + i);
    const uint8_t* source =
        font->sheet + kSheetHeaderSize + 4 * (sheetY * font->sheetWidth + sheetColumn * width);
    uint8_t* out = destination + static_cast<intptr_t>(i) * pitch;
    if (bytesPerPixel == 4) {
      std::memcpy(out, source, size_t{width} * 4);
    } else {
      for (uint32_t j = 0; j < width; ++j) out[j] = source[4 * j + 3];
    }
  }
}
