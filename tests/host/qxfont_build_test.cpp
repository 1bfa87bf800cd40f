// qxfont build, run as a program on a font from Debian's packages: the sheet it writes is read
// back through the module's own loader and pixel writer.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "code_page_936.h"
#include "qxfont_testing.h"
#include "support/temp_dir.h"
#include "utf8.h"

namespace {

// Refusals below expect this collection to report 2 faces. Tests pick the monospaced face with
// "--face 1"; tests that omit --face get the proportional face 0.
const std::string kFont = QXFONT_TEST_FONT;  // a collection: face 0 proportional, face 1 monospaced
// Passed only through --latin, which makes the build draw the ASCII glyphs, and the characters the
// main font leaves empty, from this font.
const std::string kLatinFont = QXFONT_TEST_LATIN_FONT;

// As `qxdict charset` writes it: comments, a blank line for the space, one character per line.
const char kQxdictCharset[] =
    "# 3 characters in code page 936, 0 outside\n"
    "# character\tcode page 936\tUnicode\tcount\n"
    " \t20\tU+0020\t4\n"
    "A\t41\tU+0041\t1\n"
    "\xE4\xBD\xA0\tC4E3\tU+4F60\t2\n"  // 你
    "\xE5\xA5\xBD\tBAC3\tU+597D\t1\n"  // 好
    "# outside code page 936\n";

// Takes the first "size " in the summary and parses the number after it with atof, so "size 15.25"
// gives 15.25. It returns 0 when the text is absent, which then fails the ASSERT_GT(size, 5) that
// follows.
double ReportedSize(const std::string& out) {
  const size_t at = out.find("size ");
  return at == std::string::npos ? 0 : std::atof(out.c_str() + at + 5);
}

// Each test gets a fresh TempDir, so every relative output name lives only for that test.
class QxfontBuildTest : public ::testing::Test {
 protected:
  // Builds from a charset text; returns the run.
  ToolRun Build(const std::string& charset, std::vector<std::string> options, const std::string& out = "out.d02") {
    // The charset always goes to charset.txt, so each Build call overwrites the previous charset
    // file. The output name is a parameter so that several sheets from one test can sit side by
    // side for comparison.
    std::vector<std::string> arguments = {"build", kFont,         "--charset", dir_.Write("charset.txt", charset),
                                          "-o",    dir_.File(out)};
    // Extra options follow the fixed arguments, so a test can add --face, --cell, --size and the
    // like without repeating the font, charset and output.
    arguments.insert(arguments.end(), options.begin(), options.end());
    return RunQxfont(arguments);
  }
  TempDir dir_;
};

TEST_F(QxfontBuildTest, CharsetGlyphsLandInTheCellsTheModuleReads) {
  const ToolRun run = Build(kQxdictCharset, {"--face", "1", "--cell", "20"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The sheet size does not depend on the charset: 3800 / 20 = 190 columns and 2520 / 20 = 126
  // rows. The space line in the charset is not counted among the 3 glyphs.
  EXPECT_NE(run.out.find("3 glyphs in a 3800 x 2520 sheet of 20 x 20 cells"), std::string::npos) << run.out;
  FontPtr font = LoadSheet(dir_.File("out.d02"));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->sheet.CellWidth(), 20u);
  EXPECT_EQ(font->sheet.CellHeight(), 20u);

  // CodeOf turns a code point into the 16-bit code that the module's lookup takes.
  for (const uint32_t inked : {0x4F60u, 0x597Du, uint32_t{'A'}}) {
    const GlyphImage glyph = ModuleGlyph(font.get(), CodeOf(inked));
    EXPECT_TRUE(glyph.HasInk()) << std::hex << inked;
  }
  // Checks that 你 fills at least 12 of the 20 pixels in both directions, so the automatic size is
  // not a timid one.
  const GlyphImage ni = ModuleGlyph(font.get(), CodeOf(0x4F60));
  EXPECT_GE(ni.bottom - ni.top + 1, 12) << "drawn at a size that fills the cell";
  EXPECT_GE(ni.right - ni.left + 1, 12);
  // 世 and B are not in the charset, so their cells must stay without coverage.
  for (const uint32_t empty : {0x4E16u /* 世 */, uint32_t{'B'}}) {
    EXPECT_FALSE(ModuleGlyph(font.get(), CodeOf(empty)).HasInk()) << std::hex << empty;
  }

  // White everywhere, the coverage in the alpha byte only.
  const GlyphCell* cell = LookupGlyph(font.get(), CodeOf(0x4F60));
  // One 20 x 20 cell at 4 bytes per pixel, with a row stride of 20 * 4 = 80 bytes.
  std::vector<uint8_t> pixels(20 * 20 * 4);
  WriteGlyphPixels(font.get(), cell, pixels.data(), 20 * 4, 4);
  for (size_t p = 0; p < pixels.size(); p += 4) {
    // The AND of R, G and B is 0xFF only when all three are 0xFF, so every pixel is white whatever
    // its coverage; the alpha byte at p + 3 is not checked.
    ASSERT_EQ(pixels[p] & pixels[p + 1] & pixels[p + 2], 0xFF) << p / 4;
  }
}

TEST_F(QxfontBuildTest, FileHasTheHeaderAndGlyphsStandUprightBottomRowFirst) {
  // The charset mixes several ASCII characters on one line with 一 on a second line. A 24x20 cell
  // is 24 pixels wide and 20 high.
  ASSERT_EQ(Build("^_ax g\n\xE4\xB8\x80", {"--face", "1", "--cell", "24x20"}).status, 0);  // 一
  const std::string file = ReadWholeFile(dir_.File("out.d02"));
  // The same 190 x 126 grid of cells as in the first test gives 4560 x 2520 pixels.
  const uint32_t width = 24 * 190, height = 20 * 126;
  // An 18-byte header followed by 4 bytes per pixel and nothing else: 18 + 4 * 4560 * 2520 =
  // 45,964,818 bytes.
  ASSERT_EQ(file.size(), 18 + 4u * width * height);
  const auto byte = [&](size_t at) { return static_cast<uint8_t>(file[at]); };
  EXPECT_EQ(byte(2), 2);  // uncompressed true-colour image
  // Width and height are little-endian 16-bit fields at offsets 12 and 14.
  EXPECT_EQ(byte(12) | byte(13) << 8, static_cast<int>(width));
  EXPECT_EQ(byte(14) | byte(15) << 8, static_cast<int>(height));
  EXPECT_EQ(byte(16), 32);
  // The descriptor byte is 8: 8 alpha bits, with the top-left-origin bit 0x20 clear. That matches
  // the rows being stored bottom first.
  EXPECT_EQ(byte(17), 8);

  // The module reads the first stored row as the bottom of the sheet: read that way, the caret is
  // above the underscore, and the descender of g goes below the common baseline.
  FontPtr font = LoadSheet(dir_.File("out.d02"));
  ASSERT_NE(font, nullptr);
  // GlyphImage rows grow downward, so a smaller bottom than the other glyph's top means the glyph
  // sits higher.
  const GlyphImage caret = ModuleGlyph(font.get(), '^'), underscore = ModuleGlyph(font.get(), '_');
  const GlyphImage a = ModuleGlyph(font.get(), 'a'), x = ModuleGlyph(font.get(), 'x'), g = ModuleGlyph(font.get(), 'g');
  EXPECT_LT(caret.bottom, underscore.top);
  // a and x share the baseline to within one pixel.
  EXPECT_LE(std::abs(a.bottom - x.bottom), 1);
  EXPECT_GT(g.bottom, x.bottom + 1);
  const GlyphImage one = ModuleGlyph(font.get(), CodeOf(0x4E00));
  // bottom - top <= 3 allows at most 4 rows of ink.
  EXPECT_LE(one.bottom - one.top, 3) << "a single horizontal stroke";
  // 一 must sit below the caret's top and above the g descender's bottom within the same cell
  // coordinates.
  EXPECT_GT(one.top, caret.top);
  EXPECT_LT(one.bottom, g.bottom);
}

// The module draws an ASCII glyph from the left half of its cell; with an odd width that is the
// whole pixels left of the middle.
TEST_F(QxfontBuildTest, AsciiGlyphsSitInTheLeftHalfOfTheirCells) {
  // The 94 printable ASCII characters go on a single line after 你; the test expects every one of
  // them to be drawn.
  std::string charset = "\xE4\xBD\xA0\n";
  for (char c = 0x21; c <= 0x7E; ++c) charset += c;
  const ToolRun run = Build(charset, {"--cell", "21"});  // proportional Latin letters: W and @ are wide
  ASSERT_EQ(run.status, 0) << run.err;
  FontPtr font = LoadSheet(dir_.File("out.d02"));
  ASSERT_NE(font, nullptr);
  for (uint32_t c = 0x21; c <= 0x7E; ++c) {
    const GlyphImage glyph = ModuleGlyph(font.get(), static_cast<uint16_t>(c));
    EXPECT_TRUE(glyph.HasInk()) << static_cast<char>(c);
    // With a 21-pixel cell the middle is at 10.5, so the whole pixels left of it are columns 0 to
    // 9.
    EXPECT_LE(glyph.right, 9) << static_cast<char>(c);
  }
  // Ink at column 10 or beyond for 你 shows that the half-cell limit applies to ASCII only.
  EXPECT_GE(ModuleGlyph(font.get(), CodeOf(0x4F60)).right, 10) << "other glyphs use the whole cell";
}

TEST_F(QxfontBuildTest, ChosenSizeIsTheLargestAtWhichEveryGlyphFits) {
  // Box-drawing lines reach from the top of the line to its bottom; ideographs and descenders.
  const std::string charset = "\xE2\x94\x83\xE2\x95\x8B\xE4\xBD\xA0gjW@_";  // ┃╋你
  const ToolRun chosen = Build(charset, {"--cell", "18"}, "chosen.d02");
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  // The summary names what limited the automatic size.
  EXPECT_NE(chosen.out.find("limited by the "), std::string::npos) << chosen.out;
  const double size = ReportedSize(chosen.out);
  ASSERT_GT(size, 5);
  char text[32];
  // The size is passed back with two decimals, as the summary reported it. The byte-equal
  // comparison below then shows that --size reproduces the automatic choice.
  std::snprintf(text, sizeof text, "%.2f", size);
  const ToolRun same = Build(charset, {"--cell", "18", "--size", text}, "same.d02");
  ASSERT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(ReadWholeFile(dir_.File("same.d02")), ReadWholeFile(dir_.File("chosen.d02")));

  // Half a pixel above the chosen size must fail with status 1 and leave no file.
  std::snprintf(text, sizeof text, "%.2f", size + 0.5);
  const ToolRun larger = Build(charset, {"--cell", "18", "--size", text}, "larger.d02");
  EXPECT_EQ(larger.status, 1);
  EXPECT_NE(larger.err.find("not fit their cells at"), std::string::npos) << larger.err;
  EXPECT_FALSE(std::ifstream(dir_.File("larger.d02")).good()) << "nothing is written";

  // --clip accepts the same oversized size, warns on stderr, and still writes a sheet the loader
  // takes.
  const ToolRun clipped = Build(charset, {"--cell", "18", "--size", text, "--clip"}, "clipped.d02");
  EXPECT_EQ(clipped.status, 0) << clipped.err;
  EXPECT_NE(clipped.err.find("cut at their cells' edges"), std::string::npos) << clipped.err;
  EXPECT_NE(LoadSheet(dir_.File("clipped.d02")), nullptr);
}

struct Refusal {
  const char* name;
  std::vector<std::string> options;  // replacing the defaults below where named
  const char* charset;
  // Expected exit code: 2 for option errors (a cell that is not a number, both charsets given, a
  // size below a pixel) and 1 for every other refusal.
  int status;
  const char* message;
};

TEST_F(QxfontBuildTest, RefusesWithTheReasonAndWritesNothing) {
  const std::string notAFont = dir_.Write("not-a-font.ttf", "plain text, no font");
  // The 16-bit limits come from the 190 x 126 grid: 344 * 190 = 65,360 fits but 345 * 190 = 65,550
  // does not, and 520 * 126 = 65,520 fits but 521 * 126 = 65,646 does not. A 150-pixel cell gives
  // 28,500 x 18,900 pixels * 4 = 2,154,600,000 bytes, over the loader's limit.
  const std::vector<Refusal> refusals = {
      {"zero cell", {"--cell", "0"}, "A", 1, "at least 1 x 1 pixel"},
      {"cell too wide for 16 bits", {"--cell", "345x10"}, "A", 1, "16 bits (cells at most 344 wide)"},
      {"cell too high for 16 bits", {"--cell", "10x521"}, "A", 1, "16 bits (cells at most 520 high)"},
      {"file over the loader's limit",
       {"--cell", "150"},
       "A",
       1,
       "the module refuses font files over 2147483632 bytes"},
      {"cell not a number", {"--cell", "big"}, "A", 2, "--cell takes a size"},
      {"missing font", {"--font", "/nonexistent/font.ttf"}, "A", 1, "/nonexistent/font.ttf: cannot be opened"},
      {"not a font", {"--font", notAFont}, "A", 1, "not a font file"},
      {"no such face", {"--face", "7"}, "A", 1, "has 2 faces; face 7 does not exist"},
      {"outside code page 936",
       {},
       "A\n\xF0\x9F\x98\x80\t-\tU+1F600\t1\n",
       1,
       "line 2: U+1F600 \xF0\x9F\x98\x80 is not in code page 936"},
      {"single byte in code page 936", {}, "\xE2\x82\xAC", 1, "U+20AC \xE2\x82\xAC is a single byte in code page 936"},
      {"not UTF-8", {}, "A\n\xC3(\n", 1, "line 2: bytes that are not UTF-8"},
      {"glyph the font lacks",
       {},
       "\xE2\x98\x89",
       1,
       "1 character has no glyph (or an empty one) in wqy-microhei.ttc"},  // ☉
      {"both charsets", {"--all-gbk"}, "A", 2, "choose one of --charset and --all-gbk"},
      {"size below a pixel", {"--size", "0.5"}, "A", 2, "--size takes pixels per em"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    // "--font" is a pseudo-option of this table, not a qxfont option: it replaces the positional
    // font argument instead of being passed on.
    std::string font = kFont;
    std::vector<std::string> options;
    // Options are read as name/value pairs. The guard before taking i + 1 keeps a valueless option
    // such as --all-gbk from reading past the end.
    for (size_t i = 0; i < refusal.options.size(); i += 2) {
      if (refusal.options[i] == "--font") {
        font = refusal.options[i + 1];
      } else {
        options.push_back(refusal.options[i]);
        if (i + 1 < refusal.options.size()) options.push_back(refusal.options[i + 1]);
      }
    }
    // Every row targets the same out.d02, so a row that wrongly wrote a file would also fail the
    // absence check of every row after it.
    std::vector<std::string> arguments = {
        "build", font, "--charset", dir_.Write("charset.txt", refusal.charset), "-o", dir_.File("out.d02")};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const ToolRun run = RunQxfont(arguments);
    EXPECT_EQ(run.status, refusal.status);
    EXPECT_NE(run.err.find(refusal.message), std::string::npos) << run.err;
    EXPECT_FALSE(std::ifstream(dir_.File("out.d02")).good());
  }
}

TEST_F(QxfontBuildTest, AnExistingSheetIsReplacedOnlyWithForce) {
  const std::string existing = dir_.Write("out.d02", "keep me");
  // Without --force an existing output is refused with status 1 and its bytes are left as they
  // were.
  EXPECT_EQ(Build("A", {"--cell", "8"}).status, 1);
  EXPECT_EQ(ReadWholeFile(existing), "keep me");
  EXPECT_EQ(Build("A", {"--cell", "8", "--force"}).status, 0);
  EXPECT_NE(LoadSheet(existing), nullptr);
}

TEST_F(QxfontBuildTest, LatinFontDrawsTheAsciiGlyphsAndWhatTheMainFontLeavesEmpty) {
  // ǎ (A8A3): the main font maps it to an empty glyph, which counts as none.
  const std::string charset = "ag\xE4\xBD\xA0\xC7\x8E";
  // ǎ has no usable glyph in the main font, so without --latin the build fails and writes nothing.
  const ToolRun alone = Build(charset, {"--face", "1", "--cell", "20"}, "main.d02");
  EXPECT_EQ(alone.status, 1);
  EXPECT_NE(alone.err.find("1 character has no glyph (or an empty one) in wqy-microhei.ttc"), std::string::npos)
      << alone.err;
  // A comparison sheet is built from the main font alone without ǎ. It reuses main.d02, which the
  // failed run never created.
  ASSERT_EQ(Build("ag\xE4\xBD\xA0", {"--face", "1", "--cell", "20"}, "main.d02").status, 0);

  const ToolRun run = Build(charset, {"--face", "1", "--cell", "20", "--latin", kLatinFont}, "latin.d02");
  ASSERT_EQ(run.status, 0) << run.err;
  FontPtr main = LoadSheet(dir_.File("main.d02")), latin = LoadSheet(dir_.File("latin.d02"));
  ASSERT_NE(main, nullptr);
  ASSERT_NE(latin, nullptr);
  // Differing coverage for g shows that the ASCII glyphs now come from the Latin font.
  EXPECT_NE(ModuleGlyph(main.get(), 'g').coverage, ModuleGlyph(latin.get(), 'g').coverage);
  EXPECT_TRUE(ModuleGlyph(latin.get(), 'g').HasInk());
  EXPECT_TRUE(ModuleGlyph(latin.get(), CodeOf(0x4F60)).HasInk()) << "the main font still draws the rest";
  // ǎ, which the main font leaves empty, now has ink.
  EXPECT_TRUE(ModuleGlyph(latin.get(), CodeOf(0x01CE)).HasInk());
}

// Threads share the drawing only for larger charsets: 1,500 ideographs (code page 936 rows B0-BF).
TEST_F(QxfontBuildTest, ThreadsDrawTheSameSheetAsOneThread) {
  // Rows B0-BF give 16 * 94 = 1,504 candidates. Each ideograph is 3 bytes in UTF-8, so the size
  // check stops after exactly 1,500 of them.
  std::string charset;
  for (uint32_t lead = 0xB0; lead <= 0xBF; ++lead) {
    for (uint32_t trail = 0xA1; trail <= 0xFE; ++trail) {
      if (charset.size() < 1500 * 3) charset += EncodeUtf8(DecodeCp936(lead, trail));
    }
  }
  ASSERT_EQ(Build(charset, {"--cell", "16", "--jobs", "1"}, "one.d02").status, 0);
  ASSERT_EQ(Build(charset, {"--cell", "16", "--jobs", "3"}, "three.d02").status, 0);
  // Output from 1 thread and from 3 threads must be byte for byte equal.
  EXPECT_EQ(ReadWholeFile(dir_.File("one.d02")), ReadWholeFile(dir_.File("three.d02")));
}

// The default charset is all of code page 936: spot checks across its areas.
TEST_F(QxfontBuildTest, WithoutCharsetEveryCharacterOfCodePage936GetsItsGlyph) {
  // Without --charset the build covers all of code page 936.
  const ToolRun run = RunQxfont({"build", kFont, "--face", "1", "--cell", "14", "-o", dir_.File("all.d02")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find('\r'), std::string::npos) << "no progress bar where stderr is not a terminal";
  // Missing glyphs are only a note here and the status stays 0, whereas with --charset the same
  // condition fails the build.
  EXPECT_NE(run.err.find("note: 16 characters have no glyph (or an empty one)"), std::string::npos) << run.err;
  FontPtr font = LoadSheet(dir_.File("all.d02"));
  ASSERT_NE(font, nullptr);
  // Each code is the lead byte in the low half and the trail byte in the high half: 啊 is B0 A1 in
  // GB2312, which gives code 0xA1B0, and 'A' sits at lead AA, trail C1.
  const struct {
    uint32_t codePoint;
    uint16_t code;
  } spots[] = {
      {0x4E02, 0x4081},  // 丂: first cell of the sheet
      {0x554A, 0xA1B0},  // 啊: first GB2312 ideograph
      {0x9F44, 0xFEF7},  // 齄: last GB2312 ideograph
      {0xFF21, 0xC1A3},  // Ａ: full-width Latin
      {0x2500, 0xA4A9},  // ─: box drawing
      {0x4E8D, 0xA1D8},  // 亍
      {0x9F98, 0x93FD},  // 龘: last rows of the extension area
      {'A', 0xC1AA},     // ASCII in its private row
  };
  for (const auto& spot : spots) {
    EXPECT_EQ(CodeOf(spot.codePoint), spot.code) << std::hex << spot.codePoint;
    EXPECT_TRUE(ModuleGlyph(font.get(), spot.code).HasInk()) << std::hex << spot.codePoint;
  }
  EXPECT_FALSE(ModuleGlyph(font.get(), 0xA1A1).HasInk()) << "the ideographic space is blank";
}

TEST_F(QxfontBuildTest, ProgressBarOnATerminal) {
  const std::string charset = dir_.Write("charset.txt", "\xE4\xBD\xA0\xE5\xA5\xBD");
  int terminal = -1;
  // forkpty gives the child a pseudo-terminal as its standard streams, so the tool sees a terminal
  // on stderr.
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  // _exit(127) runs only if execl fails, which keeps the child from continuing into the test's own
  // code.
  if (child == 0) {
    ::execl(QXFONT_PATH, QXFONT_PATH, "build", kFont.c_str(), "--charset", charset.c_str(), "-o",
            dir_.File("out.d02").c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string seen;
  char buffer[4096];
  // Output is drained until read returns 0 or an error, which is how the master side ends once the
  // child has closed its side.
  for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) seen.append(buffer, got);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(terminal);
  EXPECT_EQ(WEXITSTATUS(status), 0) << seen;
  // The progress bar redraws itself by starting each update with a carriage return.
  EXPECT_NE(seen.find("\rdrawing glyphs ["), std::string::npos) << seen;
  // The charset has two characters, so the final state reads 2/2.
  EXPECT_NE(seen.find("100%  2/2"), std::string::npos) << seen;
}

}  // namespace
