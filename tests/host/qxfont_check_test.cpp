// qxfont check, run as a program: the sheet's geometry as the module sees it, empty cells of a
// charset, ASCII ink the module would not draw, and the files the module refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glyphs/glyph_sheet_builder.h"
#include "qxfont_testing.h"
#include "support/temp_dir.h"

namespace {

const std::string kFont = QXFONT_TEST_FONT;

// Converts builder output into the string form that WriteWholeFile takes.
std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Counts occurrences of prefix that directly follow a newline. A match at the very start of text
// is not counted, and each match is counted once because the search resumes one byte later.
size_t CountLines(const std::string& text, const std::string& prefix) {
  size_t count = 0;
  for (size_t at = 0; (at = text.find("\n" + prefix, at)) != std::string::npos; ++at) ++count;
  return count;
}

TEST(QxfontCheckTest, ReportsGeometryAndTheCharactersWithEmptyCells) {
  TempDir dir;
  const std::string charset = dir.Write("built.txt",
                                        "\xE4\xBD\xA0\xE5\xA5\xBD"
                                        "A");  // 你好A
  ASSERT_EQ(RunQxfont({"build", kFont, "--cell", "20", "--charset", charset, "-o", dir.File("s.d02")}).status, 0);

  // Checking against the same charset the sheet was built from must pass with status 0.
  const ToolRun clean = RunQxfont({"check", dir.File("s.d02"), "--charset", charset});
  EXPECT_EQ(clean.status, 0) << clean.out;
  // 2048 / 20 = 102 columns, 4096 / 20 = 204 rows; the top-left cell is never handed out.
  EXPECT_NE(clean.out.find("3800 x 2520 pixels, cells of 20 x 20; the atlas holds 20807 glyphs at once"),
            std::string::npos)
      << clean.out;
  EXPECT_NE(clean.out.find("3 characters checked: 3 with ink, 0 empty"), std::string::npos) << clean.out;

  // The ASCII space and U+3000 are left out of the count, so the four characters checked are 你, 世,
  // A and B.
  const std::string wider = dir.Write("wider.txt",
                                      "\xE4\xBD\xA0\xE4\xB8\x96\n"
                                      "AB \xE3\x80\x80");  // 你世 AB, spaces
  const ToolRun run = RunQxfont({"check", dir.File("s.d02"), "--charset", wider});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("4 characters checked: 2 with ink, 2 empty"), std::string::npos) << run.out;
  // Each empty character is listed as code point, the character, and its lead/trail bytes in that
  // order; 世 is CA C0.
  EXPECT_NE(run.out.find("\n  U+4E16 \xE4\xB8\x96 (CAC0)\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n  U+0042 B (AAC2)\n"), std::string::npos) << run.out;
  // Characters that have ink are not listed.
  EXPECT_EQ(run.out.find("U+4F60"), std::string::npos) << run.out;
}

TEST(QxfontCheckTest, AsciiInkInTheRightHalfIsReported) {
  TempDir dir;
  // Every pixel of every cell inked: an ASCII cell then has ink where the module does not look.
  WriteWholeFile(dir.File("full.d02"),
                 Bytes(BuildGlyphFontFileFromCells(6, 6, [](uint16_t, uint32_t, uint32_t) { return 0xFFFFFFFFu; })));
  const ToolRun run = RunQxfont({"check", dir.File("full.d02"), "--charset", dir.Write("c.txt", "A\xE4\xBD\xA0")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("ASCII glyphs with ink in the right half (the module draws only the left half): 1\n"
                         "  U+0041 A (AAC1)\n"),
            std::string::npos)
      << run.out;
  // 你 is not ASCII and may use its whole cell, so it is not reported.
  EXPECT_EQ(run.out.find("U+4F60"), std::string::npos) << run.out;
}

TEST(QxfontCheckTest, WithoutCharsetAllOfCodePage936IsCheckedAndTheListShortened) {
  TempDir dir;
  // A sheet of 2 x 2 cells with no coverage anywhere.
  WriteWholeFile(dir.File("blank.d02"),
                 Bytes(BuildGlyphFontFileFromCells(2, 2, [](uint16_t, uint32_t, uint32_t) { return 0u; })));
  const ToolRun shortened = RunQxfont({"check", dir.File("blank.d02")});
  EXPECT_EQ(shortened.status, 1);
  // glibc's code page 936: 21,791 two-byte characters (one of them the blank ideographic space)
  // and 94 printable ASCII.
  EXPECT_NE(shortened.out.find("21884 characters checked (all of code page 936 and printable ASCII): 0 with ink, "
                               "21884 empty"),
            std::string::npos)
      << shortened.out;
  // The listing stops at 40 lines; 21,884 - 40 = 21,844 are only counted.
  EXPECT_EQ(CountLines(shortened.out, "  U+"), 40u);
  EXPECT_NE(shortened.out.find("  ... and 21844 more (--all lists them)"), std::string::npos);
  EXPECT_EQ(CountLines(RunQxfont({"check", dir.File("blank.d02"), "--all"}).out, "  U+"), 21884u);
}

TEST(QxfontCheckTest, FilesTheModuleRefusesAreRefusedWithTheReason) {
  TempDir dir;
  // The arguments are pixel sizes. The module needs at least one pixel for each cell of the 190 x
  // 126 grid, so 189 is one short.
  std::vector<uint8_t> narrow = BuildGlyphFontFile(189, 126, [](uint32_t, uint32_t) { return 0u; });
  std::vector<uint8_t> truncated = BuildGlyphFontFile(190, 126, [](uint32_t, uint32_t) { return 0u; });
  // A 190 x 126 sheet takes 18 + 4 * 190 * 126 = 95,778 bytes; dropping the last byte leaves
  // 95,777.
  truncated.pop_back();
  const struct {
    const char* name;
    std::string content;
    const char* message;
  } files[] = {
      {"empty", "", "the file is empty"},
      {"header cut short", std::string(17, '\0'), "the file has 17 bytes, fewer than the 18-byte header"},
      {"narrower than the grid", Bytes(narrow),
       "the header says 189 x 126 pixels; the module needs at least 190 x 126"},
      {"pixels cut short", Bytes(truncated), "which take 95778 bytes, but the file has 95777"},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const std::string path = dir.Write("sheet.d02", file.content);
    // Every file that check refuses here is also refused by the module's own loader.
    EXPECT_EQ(LoadSheet(path), nullptr) << "the module refuses it too";
    const ToolRun run = RunQxfont({"check", path});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(file.message), std::string::npos) << run.err;
  }
  const ToolRun missing = RunQxfont({"check", dir.File("absent.d02")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("absent.d02: cannot be read"), std::string::npos) << missing.err;
}

}  // namespace
