/*
 * Checks sheet sizes against the file format and the module. PlanSheet turns a cell size into the
 * sheet's pixel size and file size, or gives the reason it cannot be used. DescribeSheetRefusal
 * repeats the module's checks on an existing file's header and size, so SheetFile::Load can name
 * the reason before the loader sees the file.
 */
#include "sheet_grid.h"

#include "base/little_endian.h"
#include "glyphs/glyph_code.h"
#include "glyphs/glyph_sheet.h"

namespace {

// The module's loader refuses larger font files (its size arithmetic stays inside 31 bits).
constexpr uint64_t kLargestSheetFile = kLargestGlyphFontFile;
// The file's header keeps width and height in 16 bits.
constexpr uint32_t kLargestSheetSide = 0xFFFF;

}  // namespace

bool IsAsciiRowCode(uint16_t code) {
  // The trail byte less 0x80 is the ASCII character of the cell: trail 0xC1 stands for 0x41.
  return LeadByteOf(code) == kAsciiPrivateLead && HasAsciiPrivateGlyph(TrailByteOf(code) - 0x80);
}

bool PlanSheet(uint32_t cellWidth, uint32_t cellHeight, SheetGeometry* geometry, std::string* why) {
  if (cellWidth == 0 || cellHeight == 0) {
    *why = "cells must be at least 1 x 1 pixel: the module refuses sheets narrower than 190 or lower than 126 pixels";
    return false;
  }
  // The products are taken in 64 bits, so no cell size can overflow them. Cells of 16 x 16 make a
  // 3040 x 2016 sheet; cells may be at most 344 wide (190 x 344 = 65360) and 520 high (126 x 520 =
  // 65520).
  const uint64_t width = uint64_t{cellWidth} * kSheetColumns;
  const uint64_t height = uint64_t{cellHeight} * kSheetRows;
  if (width > kLargestSheetSide) {
    *why = "cells " + std::to_string(cellWidth) + " pixels wide make a sheet " + std::to_string(width) +
           " pixels wide; the file keeps the width in 16 bits (cells at most " +
           std::to_string(kLargestSheetSide / kSheetColumns) + " wide)";
    return false;
  }
  if (height > kLargestSheetSide) {
    *why = "cells " + std::to_string(cellHeight) + " pixels high make a sheet " + std::to_string(height) +
           " pixels high; the file keeps the height in 16 bits (cells at most " +
           std::to_string(kLargestSheetSide / kSheetRows) + " high)";
    return false;
  }
  // Four bytes a pixel. Both sides are already at most 0xFFFF, so this stays far inside 64 bits;
  // 16 x 16 cells give the header plus 24514560 bytes.
  const uint64_t fileSize = kSheetHeaderSize + 4 * width * height;
  if (fileSize > kLargestSheetFile) {
    *why = "a sheet of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is a file of " +
           std::to_string(fileSize) + " bytes; the module refuses font files over " +
           std::to_string(kLargestSheetFile) + " bytes";
    return false;
  }
  geometry->cellWidth = cellWidth;
  geometry->cellHeight = cellHeight;
  geometry->width = static_cast<uint32_t>(width);
  geometry->height = static_cast<uint32_t>(height);
  geometry->fileSize = fileSize;
  return true;
}

std::string DescribeSheetRefusal(const uint8_t* header, size_t available, uint64_t fileSize) {
  if (fileSize == 0) return "the file is empty";
  if (fileSize > kLargestSheetFile) {
    return "the file has " + std::to_string(fileSize) + " bytes; the module refuses font files over " +
           std::to_string(kLargestSheetFile) + " bytes";
  }
  if (fileSize < kSheetHeaderSize || available < kSheetHeaderSize) {
    return "the file has " + std::to_string(fileSize) + " bytes, fewer than the " + std::to_string(kSheetHeaderSize) +
           "-byte header";
  }
  const uint32_t width = ReadLittleEndian16(header + 12);
  const uint32_t height = ReadLittleEndian16(header + 14);
  // At least one pixel per cell across the 190 trail columns and down the 126 lead rows.
  if (width < kSheetColumns || height < kSheetRows) {
    return "the header says " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels; the module needs at least 190 x 126 (one pixel per cell)";
  }
  const uint64_t needed = kSheetHeaderSize + uint64_t{4} * width * height;
  // A file longer than its pixels need passes; only a shorter one is refused.
  if (fileSize < needed) {
    return "the header says " + std::to_string(width) + " x " + std::to_string(height) + " pixels, which take " +
           std::to_string(needed) + " bytes, but the file has " + std::to_string(fileSize);
  }
  return std::string();
}
