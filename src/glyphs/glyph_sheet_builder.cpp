/*
 * Writes glyph font files to a byte vector: BuildGlyphFontFile fills the header and the pixels
 * from a callback, and BuildGlyphFontFileFromCells sizes a sheet of 190 x 126 cells and maps each
 * pixel to its glyph code and cell position.
 */
#include "glyphs/glyph_sheet_builder.h"

#include "base/little_endian.h"
#include "glyphs/glyph_sheet.h"

std::vector<uint8_t> BuildGlyphFontFile(uint16_t width, uint16_t height, const SheetPixelFn& pixelAt) {
  std::vector<uint8_t> file(kSheetHeaderSize + size_t{4} * width * height, 0);
  file[2] = 2;
  WriteLittleEndian16(&file[12], width);
  WriteLittleEndian16(&file[14], height);
  file[16] = 32;
  file[17] = 8;
  for (uint32_t y = 0; y < height; ++y) {
    // The top row (y = 0) lands at the last row of the file, so rows are stored bottom first.
    uint8_t* row = file.data() + kSheetHeaderSize + size_t{4} * (height - 1 - y) * width;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t pixel = pixelAt(x, y);
      WriteLittleEndian32(row + 4 * x, pixel);
    }
  }
  return file;
}

std::vector<uint8_t> BuildGlyphFontFileFromCells(uint16_t cellWidth, uint16_t cellHeight,
                                                 const GlyphPixelFn& pixelOf) {
  const auto width = static_cast<uint16_t>(cellWidth * kSheetColumns);
  const auto height = static_cast<uint16_t>(cellHeight * kSheetRows);
  return BuildGlyphFontFile(width, height, [&](uint32_t x, uint32_t y) {
    return pixelOf(GlyphCodeAtSheetCell(y / cellHeight, x / cellWidth), y % cellHeight, x % cellWidth);
  });
}

uint32_t SelfDescribingGlyphPixel(uint16_t code, uint32_t i, uint32_t j) {
  // Example: code 0x0102, i = 3, j = 5 gives 0x07030102, since (5 + 0x102) & 0xFF is 0x07.
  return code | ((i & 0xFF) << 16) | (((j + code) & 0xFF) << 24);
}
