// Where each character's glyph sits in a glyph sheet, and which sheet sizes the module loads.
//
// The sheet is a grid of 126 rows (lead bytes 0x81-0xFE) by 190 columns (trail bytes 0x40-0xFE
// without 0x7F) of equal cells. Printable ASCII has private cells in the row of lead byte 0xAA
// (trail = character + 0x80), and the module draws only their left half.
#pragma once
#include <cstdint>
#include <string>

struct SheetCell {
  uint32_t row;
  uint32_t column;
};

// The cell of a glyph code (lead byte in the low 8 bits); false for a code outside the grid.
bool SheetCellOfCode(uint16_t code, SheetCell* cell);

// Lead 0xAA, trail 0xA1-0xFE: the cells the module draws printable ASCII from. Code page 936 has
// no characters there (it is a user-defined area), so nothing else may be put into them.
bool IsAsciiRowCode(uint16_t code);

struct SheetGeometry {
  uint32_t cellWidth = 0;
  uint32_t cellHeight = 0;
  uint32_t width = 0;   // 190 x cellWidth
  uint32_t height = 0;  // 126 x cellHeight
  uint64_t fileSize = 0;

  // What the module draws of an ASCII cell: the texture coordinates end half-way across it, so
  // only whole pixels left of the middle are safe to ink.
  uint32_t AsciiWidth() const { return cellWidth / 2; }
};

// The sheet for cells of that size, or false with the reason the module would refuse it.
bool PlanSheet(uint32_t cellWidth, uint32_t cellHeight, SheetGeometry* geometry, std::string* why);

// The reason the module refuses a font file that starts with these bytes (the whole file's size
// given apart), or an empty string when its checks pass.
std::string DescribeSheetRefusal(const uint8_t* header, size_t available, uint64_t fileSize);
