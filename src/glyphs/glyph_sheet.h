// The font sheet: the part of the glyph font file the module reads, and the geometry of its grid.
// The file is an 18-byte image header (width at offset 12, height at 14, 16-bit little-endian)
// followed by width x height pixels of 4 bytes, stored bottom row first; the fourth byte of a pixel
// is its coverage. The grid is the top-left 190 x 126 cells; spare columns and rows beyond it are
// never drawn and not kept.
//
// The file is read in pieces and never held whole: the game is a 32-bit process, and a full sheet
// of 24-pixel cells is 53 MiB. When every pixel of the grid has the same colour (the first three
// bytes; qxfont's sheets are white with the glyphs in the coverage) one byte per pixel is kept and
// the colour once: a quarter of the file. A sheet with colours keeps its four bytes per pixel. Either
// way the pixels are kept in blocks of at most 1 MiB, so the sheet takes no large range of the
// address space, and a glyph is written with exactly the bytes the file holds.
#pragma once
#include <cstddef>
#include <cstdint>

#include "glyphs/glyph_code.h"

constexpr uint32_t kSheetHeaderSize = 18;
// The largest font file the module takes: any sheet a 32-bit process can hold, and small enough
// that offsets and the file helpers' signed counts do not overflow.
constexpr int64_t kLargestGlyphFontFile = 0x7FFFFFF0;

// Where the sheet's bytes come from: the file, or a copy in memory.
class GlyphSheetSource {
 public:
  // Exactly `count` bytes from `offset` into `into`; false when fewer can be had.
  virtual bool Read(uint32_t offset, uint32_t count, uint8_t* into) noexcept = 0;

 protected:
  ~GlyphSheetSource() = default;
};

class GlyphSheet {
 public:
  GlyphSheet() = default;
  ~GlyphSheet();
  GlyphSheet(const GlyphSheet&) = delete;
  GlyphSheet& operator=(const GlyphSheet&) = delete;
  GlyphSheet(GlyphSheet&& other) noexcept;

  // Reads and checks a font file of `fileSize` bytes. False (and nothing kept) for a file shorter
  // than its header claims, a sheet narrower than 190 or lower than 126 pixels (cells of size 0), a
  // read that comes up short, or memory that cannot be had.
  bool Load(GlyphSheetSource& source, uint64_t fileSize) noexcept;

  // Copies the glyph of `code` (a normalised code inside the sheet; others write nothing):
  // cellWidth x cellHeight pixels, rows `pitch` bytes apart, 4 bytes per pixel as stored in the file
  // or 1 byte (the coverage) per pixel.
  void WriteGlyph(uint16_t code, uint8_t* destination, int32_t pitch, uint32_t bytesPerPixel) const noexcept {
    WriteGlyphPart(code, GlyphPart{0, cellHeight_, 0, cellWidth_}, destination, pitch, bytesPerPixel);
  }
  // The same for a part of the glyph (clipped to the cell); the destination addresses the part's
  // top-left pixel.
  struct GlyphPart {
    uint32_t top;
    uint32_t rows;
    uint32_t left;
    uint32_t columns;
  };
  void WriteGlyphPart(uint16_t code, GlyphPart part, uint8_t* destination, int32_t pitch,
                      uint32_t bytesPerPixel) const noexcept;

  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  uint32_t CellWidth() const { return cellWidth_; }
  uint32_t CellHeight() const { return cellHeight_; }
  uint64_t FileSize() const { return fileSize_; }

  // How the pixels are kept: true when the grid's colour is constant and only coverage is kept.
  bool CoverageOnly() const { return keptBytesPerPixel_ == 1; }
  // The memory the sheet holds, and its largest single block.
  size_t BytesHeld() const;
  size_t LargestBlock() const;

 private:
  void Free() noexcept;
  bool ReadBlock(GlyphSheetSource& source, uint32_t block, uint8_t* fileRows) noexcept;
  bool KeepFourBytesPerPixel(uint32_t blocksKept) noexcept;
  uint32_t RowsInBlock(uint32_t block) const;

  uint64_t fileSize_ = 0;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t cellWidth_ = 0;
  uint32_t cellHeight_ = 0;
  uint32_t gridWidth_ = 0;   // 190 cells
  uint32_t gridHeight_ = 0;  // 126 cells
  uint32_t keptBytesPerPixel_ = 0;  // 1 (coverage) or 4 (as in the file)
  uint8_t colour_[3] = {};          // the grid's colour when only coverage is kept
  // Grid rows top to bottom, rowsPerBlock_ rows per block (the last one may hold fewer).
  uint32_t rowsPerBlock_ = 0;
  uint32_t blockCount_ = 0;
  uint8_t** blocks_ = nullptr;
};
