// The font sheet as the module keeps it: read in pieces, one coverage byte per pixel when the grid
// has one colour, four bytes otherwise, in blocks of at most 1 MiB; every glyph written byte for
// byte as from the whole file, in both forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "glyphs/glyph_sheet.h"
#include "glyphs/glyph_sheet_builder.h"
#include "support/whole_file_glyph.h"

namespace {

constexpr size_t kMiB = size_t{1} << 20;

// The file in memory, read as the module reads it; remembers how, and fails the read numbered
// `failAt` (counting from 0).
class RecordingSource final : public GlyphSheetSource {
 public:
  explicit RecordingSource(const std::vector<uint8_t>& file, int failAt = -1) : file_(file), failAt_(failAt) {}
  bool Read(uint32_t offset, uint32_t count, uint8_t* into) noexcept override {
    if (reads_++ == failAt_ || offset > file_.size() || count > file_.size() - offset) return false;
    std::memcpy(into, file_.data() + offset, count);
    largest_ = std::max<size_t>(largest_, count);
    total_ += count;
    return true;
  }
  int reads_ = 0;
  size_t largest_ = 0;
  size_t total_ = 0;

 private:
  const std::vector<uint8_t>& file_;
  int failAt_;
};

uint32_t White(uint16_t code, uint32_t i, uint32_t j) {
  return 0x00FFFFFFu | (SelfDescribingGlyphPixel(code, i, j) & 0xFF000000u);
}

struct SheetCase {
  const char* what;
  std::vector<uint8_t> file;
  bool coverageOnly;
};

std::vector<SheetCase> Cases() {
  std::vector<SheetCase> cases;
  cases.push_back({"qxfont's kind: 24 x 24, white, coverage varies", BuildGlyphFontFileFromCells(24, 24, White), true});
  cases.push_back({"every pixel a colour of its own, odd cells with spare columns and rows",
                   BuildGlyphFontFile(190 * 5 + 2, 126 * 4 + 3,
                                      [](uint32_t x, uint32_t y) {
                                        if (x >= 190 * 5 || y >= 126 * 4) return 0xFFFFFFFFu;
                                        return SelfDescribingGlyphPixel(GlyphCodeAtSheetCell(y / 4, x / 5), y % 4,
                                                                        x % 5);
                                      }),
                   false});
  // 100 x 2 cells: 20 blocks, the odd pixel in the last one, read after all the others were kept.
  cases.push_back({"one colour but for the last pixel of the grid",
                   BuildGlyphFontFile(190 * 100, 126 * 2,
                                      [](uint32_t x, uint32_t y) {
                                        if (x == 190 * 100 - 1 && y == 126 * 2 - 1) return 0x80102030u;
                                        return 0x00FFFFFFu | ((x * 7 + y) & 0xFF) << 24;
                                      }),
                   false});
  cases.push_back({"one colour in the grid, others in the spare columns and rows",
                   BuildGlyphFontFile(190 * 3 + 189, 126 * 2 + 125,
                                      [](uint32_t x, uint32_t y) {
                                        if (x >= 190 * 3 || y >= 126 * 2) return 0x12345678u;
                                        return 0x00C0FFEEu | ((x + 3 * y) & 0xFF) << 24;
                                      }),
                   true});
  cases.push_back({"1 x 1 cells, all zeros", BuildGlyphFontFile(190, 126, [](uint32_t, uint32_t) { return 0u; }),
                   true});
  cases.push_back({"the widest cells: 344 x 1, a few rows to a block",
                   BuildGlyphFontFileFromCells(344, 1, SelfDescribingGlyphPixel), false});
  return cases;
}

TEST(GlyphSheet, EveryGlyphIsTheFilesBytesInBothFormsAndTheSheetIsKeptInSmallBlocks) {
  for (const SheetCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    RecordingSource source(c.file);
    GlyphSheet sheet;
    ASSERT_TRUE(sheet.Load(source, c.file.size()));
    EXPECT_EQ(sheet.CoverageOnly(), c.coverageOnly);
    EXPECT_EQ(sheet.FileSize(), c.file.size());

    // Read in pieces of about a block each (whole file rows), never the file whole, and only
    // the grid's rows.
    const size_t fileRow = size_t{4} * sheet.Width();
    EXPECT_LE(source.largest_, std::max(kMiB, fileRow) + fileRow);
    EXPECT_LE(source.total_, kSheetHeaderSize + fileRow * sheet.CellHeight() * kSheetRows);
    EXPECT_GT(source.reads_, 1);

    // Kept: the grid's pixels at one or four bytes each, in blocks of at most 1 MiB.
    const size_t gridPixels = size_t{sheet.CellWidth()} * kSheetColumns * sheet.CellHeight() * kSheetRows;
    EXPECT_GE(sheet.BytesHeld(), gridPixels * (c.coverageOnly ? 1 : 4));
    EXPECT_LE(sheet.BytesHeld(), gridPixels * (c.coverageOnly ? 1 : 4) + 64 * 1024);
    EXPECT_LE(sheet.LargestBlock(), kMiB);

    const uint32_t width = sheet.CellWidth();
    const uint32_t height = sheet.CellHeight();
    for (uint32_t bytesPerPixel : {1u, 4u}) {
      const auto pitch = static_cast<int32_t>(width * bytesPerPixel + 3);  // room a write must not touch
      std::vector<uint8_t> ours(size_t(pitch) * height), reference(size_t(pitch) * height);
      for (uint16_t code : EverySheetCode()) {
        std::fill(ours.begin(), ours.end(), 0x55);
        std::fill(reference.begin(), reference.end(), 0x55);
        sheet.WriteGlyph(code, ours.data(), pitch, bytesPerPixel);
        WriteGlyphFromWholeFile(c.file, code, reference.data(), pitch, bytesPerPixel);
        ASSERT_EQ(ours, reference) << std::hex << code << " at " << bytesPerPixel << " bytes per pixel";
      }
    }
  }
}

TEST(GlyphSheet, PartsOfAGlyphAreClippedToItsCell) {
  const std::vector<uint8_t> file = BuildGlyphFontFileFromCells(6, 5, SelfDescribingGlyphPixel);
  RecordingSource source(file);
  GlyphSheet sheet;
  ASSERT_TRUE(sheet.Load(source, file.size()));
  uint8_t whole[5][6 * 4];
  sheet.WriteGlyph(0xB0A1, &whole[0][0], sizeof whole[0], 4);
  struct Case {
    GlyphSheet::GlyphPart part;
    uint32_t rows, columns;  // what is written
  } cases[] = {
      {{0, 5, 0, 6}, 5, 6}, {{1, 2, 3, 2}, 2, 2}, {{4, 9, 5, 9}, 1, 1}, {{2, 0, 0, 6}, 0, 0}, {{5, 1, 0, 6}, 0, 0},
      {{0, 5, 6, 1}, 0, 0},
  };
  for (const Case& c : cases) {
    uint8_t part[6][8 * 4];
    std::memset(part, 0x55, sizeof part);
    sheet.WriteGlyphPart(0xB0A1, c.part, &part[0][0], sizeof part[0], 4);
    for (uint32_t i = 0; i < 6; ++i) {
      for (uint32_t j = 0; j < 8; ++j) {
        const bool written = i < c.rows && j < c.columns;
        const uint8_t* expected = written ? &whole[c.part.top + i][4 * (c.part.left + j)] : nullptr;
        for (uint32_t b = 0; b < 4; ++b) {
          EXPECT_EQ(part[i][4 * j + b], written ? expected[b] : 0x55)
              << c.part.top << "," << c.part.rows << "," << c.part.left << "," << c.part.columns << " at " << i << ","
              << j;
        }
      }
    }
  }
}

TEST(GlyphSheet, AReadThatComesUpShortRefusesTheSheetAndKeepsNothing) {
  const std::vector<uint8_t> file = BuildGlyphFontFileFromCells(100, 2, SelfDescribingGlyphPixel);
  RecordingSource counting(file);
  GlyphSheet loaded;
  ASSERT_TRUE(loaded.Load(counting, file.size()));
  for (int failAt : {0, 1, counting.reads_ / 2, counting.reads_ - 1}) {
    SCOPED_TRACE(failAt);
    RecordingSource source(file, failAt);
    GlyphSheet sheet;
    EXPECT_FALSE(sheet.Load(source, file.size()));
    EXPECT_EQ(sheet.BytesHeld(), 0u);
    EXPECT_EQ(sheet.CellWidth(), 0u);
    uint8_t untouched[4] = {0x55, 0x55, 0x55, 0x55};
    sheet.WriteGlyph(0x4081, untouched, 4, 1);
    EXPECT_EQ(untouched[0], 0x55);
  }
  // A size past what the header asks for is fine; one short of it, or past the largest file, is not.
  RecordingSource source(file);
  GlyphSheet sheet;
  EXPECT_FALSE(sheet.Load(source, file.size() - 1));
  EXPECT_FALSE(sheet.Load(source, uint64_t{kLargestGlyphFontFile} + 1));
  EXPECT_FALSE(sheet.Load(source, kSheetHeaderSize - 1));
}

}  // namespace
