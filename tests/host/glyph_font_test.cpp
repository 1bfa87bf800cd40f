// Loading glyph font files, the sheet geometry, and copying glyphs out of the sheet.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "glyphs/glyph_font.h"
#include "glyphs/glyph_sheet_builder.h"
#include "support/temp_dir.h"
#include "support/whole_file_glyph.h"

namespace {

// Routes unique_ptr's delete through FreeGlyphFont, so a font the tests load is released even when
// an ASSERT leaves the test early.
struct FontDeleter {
  void operator()(GlyphFont* font) const { FreeGlyphFont(font); }
};
using FontPtr = std::unique_ptr<GlyphFont, FontDeleter>;

// Builds a file from cells of the given size, each pixel given by SelfDescribingGlyphPixel for its
// code and its place in the cell.
std::vector<uint8_t> SelfDescribingSheet(uint16_t cellWidth, uint16_t cellHeight) {
  return BuildGlyphFontFileFromCells(cellWidth, cellHeight, SelfDescribingGlyphPixel);
}

// WriteWholeFile takes a string, so the bytes are copied into one unchanged, zero bytes included.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
}

TEST(GlyphFontLoad, ValidFileLoadsAndTheListPutsTheNewestFirst) {
  TempDir dir;
  const std::vector<uint8_t> file = SelfDescribingSheet(3, 2);
  WriteBytes(dir.File("QX_Dat.d02"), file);

  FontList fonts;
  // Loading the same file twice gives two separate fonts, which the list chains through each
  // font's own next field.
  FontPtr first(LoadGlyphFont(dir.File("QX_Dat.d02").c_str()));
  ASSERT_NE(first, nullptr);
  fonts.Add(first.get());
  EXPECT_EQ(fonts.First(), first.get());
  FontPtr second(LoadGlyphFont(dir.File("QX_Dat.d02").c_str()));
  ASSERT_NE(second, nullptr);
  fonts.Add(second.get());
  EXPECT_EQ(fonts.First(), second.get());  // newest first
  EXPECT_EQ(second->next, first.get());
  // A null font is ignored: the head stays the second font.
  fonts.Add(nullptr);
  EXPECT_EQ(fonts.First(), second.get());

  const GlyphFont& font = *first;
  ASSERT_EQ(font.sheet.FileSize(), file.size());
  // 570 is 190 columns of 3-pixel cells and 252 is 126 rows of 2-pixel cells.
  EXPECT_EQ(font.sheet.Width(), 570u);
  EXPECT_EQ(font.sheet.Height(), 252u);
  // The sheet holds the file's pixels: every glyph is what the whole file gives.
  for (uint16_t code : EverySheetCode()) {
    // Two rows of three pixels at four bytes each, with a 12-byte pitch so the rows sit back to
    // back.
    uint8_t ours[2 * 3 * 4], fromFile[2 * 3 * 4];
    font.sheet.WriteGlyph(code, ours, 3 * 4, 4);
    WriteGlyphFromWholeFile(file, code, fromFile, 3 * 4, 4);
    ASSERT_EQ(std::memcmp(ours, fromFile, sizeof ours), 0) << code;
  }
  EXPECT_EQ(font.textureFormat, 0u);
  EXPECT_EQ(font.sheet.CellWidth(), 3u);
  EXPECT_EQ(font.sheet.CellHeight(), 2u);
  // The cache grid is 2048 / 3 = 682 columns by 4096 / 2 = 2048 rows; a new font has one cell
  // fewer than that free, and nothing recent or pending.
  EXPECT_EQ(font.cache.FreeCells(), (2048u / 3) * (4096u / 2) - 1);
  EXPECT_EQ(font.cache.MostRecent(), nullptr);
  EXPECT_EQ(font.cache.PeekPending(), nullptr);
  const std::string path = dir.File("QX_Dat.d02");
  // The stored path is wide; the expected one widens each char of the temp path.
  const std::wstring expectedPath(path.begin(), path.end());
  EXPECT_EQ(std::wstring(font.path), expectedPath);
  ASSERT_NE(font.atlas.Pixels(), nullptr);
  EXPECT_EQ(font.atlas.Pixels()[0], 0);
  EXPECT_EQ(font.atlas.Pixels()[CpuAtlas::kBytes - 1], 0);

  // Removing the head makes the older font first again.
  fonts.Remove(second.get());
  EXPECT_EQ(fonts.First(), first.get());
}

TEST(GlyphFontLoad, RefusesWhatCannotHoldAWholeSheet) {
  const std::vector<uint8_t> minimal = BuildGlyphFontFile(190, 126, [](uint32_t, uint32_t) { return 0u; });
  // An 18-byte header plus four bytes per pixel: 18 + 4 × 190 × 126 = 95,778 bytes, at the
  // smallest width and height the load accepts.
  ASSERT_EQ(minimal.size(), 18u + 4 * 190 * 126);
  // Keeps the pixel bytes and patches the little-endian width into bytes 12–13 and the height into
  // bytes 14–15.
  auto withSize = [&](uint16_t width, uint16_t height) {
    std::vector<uint8_t> file = minimal;
    file[12] = uint8_t(width), file[13] = uint8_t(width >> 8), file[14] = uint8_t(height),
    file[15] = uint8_t(height >> 8);
    return file;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  // For instance 190 × 127 asks for 96,520 pixel bytes against the 95,760 present; 65535 × 65535
  // asks for 4 × 65535² bytes, more than 2^32, so the refusal must hold past 32-bit sizes too.
  const Case cases[] = {
      {"shorter than the header", std::vector<uint8_t>(minimal.begin(), minimal.begin() + 17)},
      {"one pixel byte short", std::vector<uint8_t>(minimal.begin(), minimal.end() - 1)},
      {"narrower than 190", withSize(189, 126)},
      {"lower than 126", withSize(190, 125)},
      {"width 0 (no division by zero)", withSize(0, 126)},
      {"header claims more pixels than the file has", withSize(190, 127)},
      {"largest header, small file", withSize(65535, 65535)},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case is refused both from memory and from a file on disk.
    EXPECT_EQ(CreateGlyphFontFromBytes(c.file.data(), c.file.size()), nullptr);
    WriteBytes(dir.File("font"), c.file);
    EXPECT_EQ(LoadGlyphFont(dir.File("font").c_str()), nullptr);
  }

  // An empty file, a missing one, a folder and a null path all give null rather than a font.
  WriteBytes(dir.File("empty"), {});
  EXPECT_EQ(LoadGlyphFont(dir.File("empty").c_str()), nullptr);
  EXPECT_EQ(LoadGlyphFont(dir.File("missing").c_str()), nullptr);
  EXPECT_EQ(LoadGlyphFont(dir.path().c_str()), nullptr);  // a folder
  EXPECT_EQ(LoadGlyphFont(nullptr), nullptr);

  // Exactly the size the header asks for, and more, are fine.
  FontPtr exact(CreateGlyphFontFromBytes(minimal.data(), minimal.size()));
  EXPECT_NE(exact, nullptr);
  std::vector<uint8_t> longer = minimal;
  // 100 bytes of 0xEE past what the header asks for do not stop the load.
  longer.resize(longer.size() + 100, 0xEE);
  FontPtr trailing(CreateGlyphFontFromBytes(longer.data(), longer.size()));
  EXPECT_NE(trailing, nullptr);
}

TEST(GlyphFontGeometry, UnusedColumnsAndRowsBeyondTheGridAreIgnored) {
  // 4560 x 3024 gives 24 x 24 cells; two spare columns and rows must not shift anything.
  const std::vector<uint8_t> file = BuildGlyphFontFile(190 * 5 + 2, 126 * 4 + 3, [](uint32_t x, uint32_t y) {
    // Spare pixels are all ones, which the glyph checks would catch if they leaked into any cell.
    if (x >= 190 * 5 || y >= 126 * 4) return 0xFFFFFFFFu;
    // Grid pixel (x, y) belongs to the code at sheet row y / 4, column x / 5, at place (y % 4, x %
    // 5) in that cell.
    return uint32_t{SelfDescribingGlyphPixel(GlyphCodeAtSheetCell(y / 4, x / 5), y % 4, x % 5)};
  });
  FontPtr font(CreateGlyphFontFromBytes(file.data(), file.size()));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->sheet.CellWidth(), 5u);
  EXPECT_EQ(font->sheet.CellHeight(), 4u);
  // 2048 / 5 = 409 cache columns and 4096 / 4 = 1024 rows, with one cell kept out of the free
  // count.
  EXPECT_EQ(font->cache.Columns(), 409u);
  EXPECT_EQ(font->cache.FreeCells(), 409u * 1024 - 1);

  // Spot checks across the sheet, including its last row and column.
  for (uint16_t code : {0x4081, 0x7E81, 0x8081, 0xFE81, 0x40FE, 0xFEFE, 0xA1AA, 0x7FB0}) {
    SCOPED_TRACE(code);
    GlyphCell cell{};
    cell.code = code;
    // Four rows of five pixels at four bytes each, pitch 20.
    uint8_t pixels[4][5 * 4];
    WriteGlyphPixels(font.get(), &cell, &pixels[0][0], 5 * 4, 4);
    // Trail 0x7F is drawn from the column of 0x7E.
    const uint16_t drawn = (code >> 8) == 0x7F ? static_cast<uint16_t>(code - 0x100) : code;
    for (uint32_t i = 0; i < 4; ++i) {
      for (uint32_t j = 0; j < 5; ++j) {
        uint32_t pixel;
        std::memcpy(&pixel, &pixels[i][4 * j], 4);
        EXPECT_EQ(pixel, SelfDescribingGlyphPixel(drawn, i, j)) << i << "," << j;
      }
    }
  }
}

TEST(GlyphPixels, WritesFourBytesOrCoverageAtThePitch) {
  const std::vector<uint8_t> file = SelfDescribingSheet(3, 2);
  FontPtr font(CreateGlyphFontFromBytes(file.data(), file.size()));
  ASSERT_NE(font, nullptr);
  GlyphCell cell{};
  cell.code = 0xC1AA;  // 'A'

  // Destination rows 7 bytes apart, pre-filled, so a write outside the cell shows.
  std::vector<uint8_t> coverage(2 * 7, 0x55);
  // At one byte per pixel each byte is the top byte of the reference pixel; the last four bytes of
  // each 7-byte row must keep 0x55.
  WriteGlyphPixels(font.get(), &cell, coverage.data(), 7, 1);
  for (uint32_t i = 0; i < 2; ++i) {
    for (uint32_t j = 0; j < 7; ++j) {
      const uint8_t expected = j < 3 ? uint8_t(SelfDescribingGlyphPixel(0xC1AA, i, j) >> 24) : 0x55;
      EXPECT_EQ(coverage[i * 7 + j], expected) << i << "," << j;
    }
  }

  // A negative pitch writes upward from the destination row.
  std::vector<uint8_t> full(2 * 16, 0);
  // Starting at the second row with pitch -16 puts glyph row 0 at offset 16 and row 1 at offset 0.
  WriteGlyphPixels(font.get(), &cell, full.data() + 16, -16, 4);
  uint32_t topLeft, secondRow;
  std::memcpy(&topLeft, full.data() + 16, 4);
  std::memcpy(&secondRow, full.data(), 4);
  EXPECT_EQ(topLeft, SelfDescribingGlyphPixel(0xC1AA, 0, 0));
  EXPECT_EQ(secondRow, SelfDescribingGlyphPixel(0xC1AA, 1, 0));

  // Nothing is written for what has no place in the sheet or no valid form.
  std::vector<uint8_t> untouched(64, 0x55);
  for (uint16_t code : {0x40FF, 0xFF81, 0x4080, 0x3F81}) {
    cell.code = code;
    WriteGlyphPixels(font.get(), &cell, untouched.data(), 16, 4);
  }
  cell.code = 0x4081;
  // Two bytes per pixel is neither form, so nothing is written.
  WriteGlyphPixels(font.get(), &cell, untouched.data(), 16, 2);
  // A null cell, font or destination also writes nothing.
  WriteGlyphPixels(font.get(), nullptr, untouched.data(), 16, 4);
  WriteGlyphPixels(nullptr, &cell, untouched.data(), 16, 4);
  WriteGlyphPixels(font.get(), &cell, nullptr, 16, 4);
  EXPECT_EQ(untouched, std::vector<uint8_t>(64, 0x55));
}

}  // namespace
