// The glyph writer as first written: the whole font file in memory, each glyph row copied from its
// offset in the file (4 bytes per pixel as stored, or the fourth byte of each: the coverage). The
// reference the module's sheet is compared with; the module does not use it.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/little_endian.h"
#include "glyphs/glyph_code.h"
#include "glyphs/glyph_sheet.h"

inline void WriteGlyphFromWholeFile(const std::vector<uint8_t>& file, uint16_t code, uint8_t* destination,
                                    int32_t pitch, uint32_t bytesPerPixel) {
  const uint32_t width = ReadLittleEndian16(file.data() + 12);
  const uint32_t height = ReadLittleEndian16(file.data() + 14);
  const uint32_t cellWidth = width / kSheetColumns;
  const uint32_t cellHeight = height / kSheetRows;
  SheetCell at;
  if (!SheetCellOf(code, &at)) return;
  for (uint32_t i = 0; i < cellHeight; ++i) {
    const size_t sheetY = height - 1 - (at.row * cellHeight + i);
    const uint8_t* source = file.data() + kSheetHeaderSize + 4 * (sheetY * width + at.column * cellWidth);
    uint8_t* out = destination + static_cast<intptr_t>(i) * pitch;
    if (bytesPerPixel == 4) {
      std::memcpy(out, source, size_t{cellWidth} * 4);
    } else {
      for (uint32_t j = 0; j < cellWidth; ++j) out[j] = source[4 * j + 3];
    }
  }
}

// Every code that has a sheet cell (trail 0x7F included, drawn from the column of 0x7E).
inline std::vector<uint16_t> EverySheetCode() {
  std::vector<uint16_t> codes;
  for (uint32_t lead = 0x81; lead <= 0xFE; ++lead) {
    for (uint32_t trail = 0x40; trail <= 0xFE; ++trail) codes.push_back(GlyphCodeOf(lead, trail));
  }
  return codes;
}
