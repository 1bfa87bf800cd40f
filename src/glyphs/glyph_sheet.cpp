#include "glyphs/glyph_sheet.h"

#include <cstdlib>
#include <cstring>

#include "base/little_endian.h"

GlyphSheet::~GlyphSheet() { std::free(bytes_); }

GlyphSheet::GlyphSheet(GlyphSheet&& other) noexcept
    : bytes_(other.bytes_),
      size_(other.size_),
      width_(other.width_),
      height_(other.height_),
      cellWidth_(other.cellWidth_),
      cellHeight_(other.cellHeight_) {
  other.bytes_ = nullptr;
  other.size_ = other.width_ = other.height_ = other.cellWidth_ = other.cellHeight_ = 0;
}

bool GlyphSheet::Adopt(uint8_t* bytes, size_t size) noexcept {
  std::free(bytes_);
  bytes_ = bytes;
  size_ = size;
  width_ = height_ = cellWidth_ = cellHeight_ = 0;
  if (bytes == nullptr) return false;
  std::memset(bytes + size, 0, 4);
  if (size < kSheetHeaderSize) return false;
  const uint32_t width = ReadLittleEndian16(bytes + 12);
  const uint32_t height = ReadLittleEndian16(bytes + 14);
  if (width < kSheetColumns || height < kSheetRows) return false;
  if (size - kSheetHeaderSize < uint64_t{4} * width * height) return false;
  width_ = width;
  height_ = height;
  cellWidth_ = width / kSheetColumns;
  cellHeight_ = height / kSheetRows;
  return true;
}

// The sheet is stored bottom row first, so a glyph's top row is the higher file offset.
void GlyphSheet::WriteGlyph(uint16_t code, uint8_t* destination, int32_t pitch,
                            uint32_t bytesPerPixel) const noexcept {
  SheetCell at;
  if (bytes_ == nullptr || cellWidth_ == 0 || destination == nullptr || !SheetCellOf(code, &at)) return;
  if (bytesPerPixel != 1 && bytesPerPixel != 4) return;
  for (uint32_t i = 0; i < cellHeight_; ++i) {
    const size_t sheetY = height_ - 1 - (at.row * cellHeight_ + i);
    const uint8_t* source = bytes_ + kSheetHeaderSize + 4 * (sheetY * width_ + at.column * cellWidth_);
    uint8_t* out = destination + static_cast<intptr_t>(i) * pitch;
    if (bytesPerPixel == 4) {
      std::memcpy(out, source, size_t{cellWidth_} * 4);
    } else {
      for (uint32_t j = 0; j < cellWidth_; ++j) out[j] = source[4 * j + 3];
    }
  }
}
