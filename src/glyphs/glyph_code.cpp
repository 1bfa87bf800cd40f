/*
 * Maps character codes onto the font sheet: it normalises a code, and converts between glyph codes
 * and sheet rows and columns.
 */
#include "glyphs/glyph_code.h"

uint16_t NormaliseGlyphCode(uint32_t code) {
  uint16_t normal = static_cast<uint16_t>(code);
  if (HasAsciiPrivateGlyph(normal)) normal = AsciiPrivateGlyphCode(normal);
  if (LeadByteOf(normal) <= 0x81) normal = GlyphCodeOf(0x81, TrailByteOf(normal));
  if (TrailByteOf(normal) <= 0x40) normal = GlyphCodeOf(LeadByteOf(normal), 0x40);
  return normal;
}

bool SheetCellOf(uint16_t code, SheetCell* cell) {
  const uint32_t lead = LeadByteOf(code);
  const uint32_t trail = TrailByteOf(code);
  if (!IsGbkLeadByte(lead) || trail < 0x40 || trail > 0xFE) return false;
  cell->row = lead - 0x81;
  // Trail bytes 0x7E and 0x7F both give column 62, and 0x80 gives 63, so the columns run from 0 to
  // 189.
  cell->column = trail <= 0x7E ? trail - 0x40 : trail - 0x41;
  return true;
}

uint16_t GlyphCodeAtSheetCell(uint32_t row, uint32_t column) {
  return GlyphCodeOf(0x81 + row, column < 63 ? column + 0x40 : column + 0x41);
}
