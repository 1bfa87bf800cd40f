// Which sheet sizes the module loads, and the cells of a sheet that are kept for ASCII. (The grid
// itself, 126 rows of lead bytes by 190 columns of trail bytes, is the module's: glyph_code.h.)
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Lead 0xAA, trail 0xA1-0xFE: the cells the module draws printable ASCII from, of which it draws
// only the left half. Code page 936 has no characters there (a user-defined area), so nothing
// else may be put into them.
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
