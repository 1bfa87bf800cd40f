#include "glyphs/glyph_sheet.h"

#include <cstdlib>
#include <cstring>

#include "base/little_endian.h"

namespace {

// A block holds this many bytes of four-byte pixels at most (a quarter of it when only coverage is
// kept), and a read brings in about as much of the file. A row of the widest sheet (65,535 pixels)
// is 256 KiB, so a block always holds a few rows.
constexpr size_t kBlockBytes = size_t{1} << 20;

bool SameColour(const uint8_t* pixel, const uint8_t* colour) {
  return pixel[0] == colour[0] && pixel[1] == colour[1] && pixel[2] == colour[2];
}

}  // namespace

GlyphSheet::~GlyphSheet() { Free(); }

GlyphSheet::GlyphSheet(GlyphSheet&& other) noexcept
    : fileSize_(other.fileSize_),
      width_(other.width_),
      height_(other.height_),
      cellWidth_(other.cellWidth_),
      cellHeight_(other.cellHeight_),
      gridWidth_(other.gridWidth_),
      gridHeight_(other.gridHeight_),
      keptBytesPerPixel_(other.keptBytesPerPixel_),
      rowsPerBlock_(other.rowsPerBlock_),
      blockCount_(other.blockCount_),
      blocks_(other.blocks_) {
  std::memcpy(colour_, other.colour_, sizeof colour_);
  other.blocks_ = nullptr;
  other.Free();
}

void GlyphSheet::Free() noexcept {
  for (uint32_t i = 0; blocks_ != nullptr && i < blockCount_; ++i) std::free(blocks_[i]);
  std::free(blocks_);
  blocks_ = nullptr;
  fileSize_ = 0;
  width_ = height_ = cellWidth_ = cellHeight_ = gridWidth_ = gridHeight_ = 0;
  keptBytesPerPixel_ = rowsPerBlock_ = blockCount_ = 0;
}

uint32_t GlyphSheet::RowsInBlock(uint32_t block) const {
  const uint32_t top = block * rowsPerBlock_;
  return gridHeight_ - top < rowsPerBlock_ ? gridHeight_ - top : rowsPerBlock_;
}

bool GlyphSheet::Load(GlyphSheetSource& source, uint64_t fileSize) noexcept {
  Free();
  uint8_t header[kSheetHeaderSize];
  if (fileSize < kSheetHeaderSize || fileSize > static_cast<uint64_t>(kLargestGlyphFontFile) ||
      !source.Read(0, kSheetHeaderSize, header)) {
    return false;
  }
  const uint32_t width = ReadLittleEndian16(header + 12);
  const uint32_t height = ReadLittleEndian16(header + 14);
  if (width < kSheetColumns || height < kSheetRows) return false;
  if (fileSize - kSheetHeaderSize < uint64_t{4} * width * height) return false;

  fileSize_ = fileSize;
  width_ = width;
  height_ = height;
  cellWidth_ = width / kSheetColumns;
  cellHeight_ = height / kSheetRows;
  gridWidth_ = cellWidth_ * kSheetColumns;
  gridHeight_ = cellHeight_ * kSheetRows;
  rowsPerBlock_ = static_cast<uint32_t>(kBlockBytes / (size_t{4} * gridWidth_));
  if (rowsPerBlock_ == 0) rowsPerBlock_ = 1;
  blockCount_ = (gridHeight_ + rowsPerBlock_ - 1) / rowsPerBlock_;
  keptBytesPerPixel_ = 1;  // until a pixel of another colour turns up
  blocks_ = static_cast<uint8_t**>(std::calloc(blockCount_, sizeof *blocks_));
  // Whole file rows, spare columns included: one read per block.
  auto* fileRows = static_cast<uint8_t*>(std::malloc(size_t{rowsPerBlock_} * 4 * width_));
  bool loaded = blocks_ != nullptr && fileRows != nullptr;
  for (uint32_t block = 0; loaded && block < blockCount_; ++block) loaded = ReadBlock(source, block, fileRows);
  std::free(fileRows);
  if (!loaded) Free();
  return loaded;
}

// The grid rows [top, bottom) of a block are the file rows [height - bottom, height - top): the
// file stores the bottom row first, so a glyph's top row is the higher file offset.
bool GlyphSheet::ReadBlock(GlyphSheetSource& source, uint32_t block, uint8_t* fileRows) noexcept {
  const uint32_t top = block * rowsPerBlock_;
  const uint32_t rows = RowsInBlock(block);
  const uint32_t bottom = top + rows;
  const size_t fileRowBytes = size_t{4} * width_;
  const auto offset = static_cast<uint32_t>(kSheetHeaderSize + fileRowBytes * (height_ - bottom));
  if (!source.Read(offset, static_cast<uint32_t>(fileRowBytes * rows), fileRows)) return false;
  auto fileRowOf = [&](uint32_t y) { return fileRows + fileRowBytes * (bottom - 1 - y); };

  if (block == 0) std::memcpy(colour_, fileRowOf(0), sizeof colour_);
  for (uint32_t y = top; keptBytesPerPixel_ == 1 && y < bottom; ++y) {
    const uint8_t* pixel = fileRowOf(y);
    for (uint32_t x = 0; x < gridWidth_; ++x, pixel += 4) {
      if (!SameColour(pixel, colour_)) {
        if (!KeepFourBytesPerPixel(block)) return false;
        break;
      }
    }
  }

  const size_t keptRowBytes = size_t{gridWidth_} * keptBytesPerPixel_;
  uint8_t* kept = static_cast<uint8_t*>(std::malloc(keptRowBytes * rows));
  if (kept == nullptr) return false;
  blocks_[block] = kept;
  for (uint32_t y = top; y < bottom; ++y, kept += keptRowBytes) {
    const uint8_t* pixel = fileRowOf(y);
    if (keptBytesPerPixel_ == 4) {
      std::memcpy(kept, pixel, keptRowBytes);
    } else {
      for (uint32_t x = 0; x < gridWidth_; ++x) kept[x] = pixel[4 * x + 3];
    }
  }
  return true;
}

// The blocks kept so far held one colour, so their four-byte pixels are that colour and their
// coverage: rebuilt exactly, without reading the file again. One block at a time, so the sheet
// never needs both forms whole.
bool GlyphSheet::KeepFourBytesPerPixel(uint32_t blocksKept) noexcept {
  for (uint32_t block = 0; block < blocksKept; ++block) {
    const size_t pixels = size_t{RowsInBlock(block)} * gridWidth_;
    auto* wide = static_cast<uint8_t*>(std::malloc(pixels * 4));
    if (wide == nullptr) return false;
    const uint8_t* coverage = blocks_[block];
    for (size_t i = 0; i < pixels; ++i) {
      std::memcpy(wide + 4 * i, colour_, 3);
      wide[4 * i + 3] = coverage[i];
    }
    std::free(blocks_[block]);
    blocks_[block] = wide;
  }
  keptBytesPerPixel_ = 4;
  return true;
}

void GlyphSheet::WriteGlyphPart(uint16_t code, GlyphPart part, uint8_t* destination, int32_t pitch,
                                uint32_t bytesPerPixel) const noexcept {
  SheetCell at;
  if (blocks_ == nullptr || destination == nullptr || !SheetCellOf(code, &at)) return;
  if ((bytesPerPixel != 1 && bytesPerPixel != 4) || part.top >= cellHeight_ || part.left >= cellWidth_) return;
  const uint32_t rows = part.rows < cellHeight_ - part.top ? part.rows : cellHeight_ - part.top;
  const uint32_t columns = part.columns < cellWidth_ - part.left ? part.columns : cellWidth_ - part.left;
  const size_t keptRowBytes = size_t{gridWidth_} * keptBytesPerPixel_;
  const size_t keptLeft = (size_t{at.column} * cellWidth_ + part.left) * keptBytesPerPixel_;
  for (uint32_t i = 0; i < rows; ++i) {
    const uint32_t y = at.row * cellHeight_ + part.top + i;
    const uint8_t* source = blocks_[y / rowsPerBlock_] + keptRowBytes * (y % rowsPerBlock_) + keptLeft;
    uint8_t* out = destination + static_cast<intptr_t>(i) * pitch;
    if (keptBytesPerPixel_ == bytesPerPixel) {
      std::memcpy(out, source, size_t{columns} * bytesPerPixel);
    } else if (bytesPerPixel == 1) {
      for (uint32_t j = 0; j < columns; ++j) out[j] = source[4 * j + 3];
    } else {
      for (uint32_t j = 0; j < columns; ++j, out += 4) {
        out[0] = colour_[0];
        out[1] = colour_[1];
        out[2] = colour_[2];
        out[3] = source[j];
      }
    }
  }
}

size_t GlyphSheet::BytesHeld() const {
  if (blocks_ == nullptr) return 0;
  size_t held = size_t{blockCount_} * sizeof *blocks_;
  for (uint32_t block = 0; block < blockCount_; ++block)
    held += size_t{RowsInBlock(block)} * gridWidth_ * keptBytesPerPixel_;
  return held;
}

size_t GlyphSheet::LargestBlock() const {
  if (blocks_ == nullptr) return 0;
  const size_t pointers = size_t{blockCount_} * sizeof *blocks_;
  const size_t pixels = size_t{RowsInBlock(0)} * gridWidth_ * keptBytesPerPixel_;
  return pointers > pixels ? pointers : pixels;
}
