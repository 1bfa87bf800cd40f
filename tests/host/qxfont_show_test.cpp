// qxfont show, run as a program: the picture is read back and compared, pixel by pixel, with the
// glyphs the module's pixel writer copies out of the sheet.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "qxfont_testing.h"
#include "support/temp_dir.h"

namespace {

const std::string kFont = QXFONT_TEST_FONT;
// The picture's layout: an 8-pixel margin, cells 2 x scale pixels apart.
constexpr uint32_t kMargin = 8;

struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;

  const uint8_t* At(uint32_t x, uint32_t y) const { return &rgb[(size_t{y} * width + x) * 3]; }
};

bool ReadPng(const std::string& path, Picture* picture) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGB;
  picture->width = image.width;
  picture->height = image.height;
  picture->rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, picture->rgb.data(), 0, nullptr) != 0;
}

class QxfontShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ToolRun run = RunQxfont({"build", kFont, "--cell", "20", "--charset",
                                   dir_.Write("c.txt",
                                              "\xE4\xBD\xA0"
                                              "Ag"),
                                   "-o", dir_.File("s.d02")});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  TempDir dir_;
};

// Where the module's glyph has full coverage the picture is light; where it has none, the
// picture shows the cell's dark square (tinted red in the half of an ASCII cell the module skips).
TEST_F(QxfontShowTest, PictureShowsTheGlyphsTheModuleCopies) {
  const ToolRun run = RunQxfont({"show", dir_.File("s.d02"), "--chars",
                                 "\xE4\xBD\xA0"
                                 "A",
                                 "--scale", "1", "-o", dir_.File("p.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  Picture picture;
  ASSERT_TRUE(ReadPng(dir_.File("p.png"), &picture));
  EXPECT_EQ(picture.width, 2 * kMargin + 2 * 20 + 2);
  EXPECT_EQ(picture.height, 2 * kMargin + 20);

  FontPtr font = LoadSheet(dir_.File("s.d02"));
  ASSERT_NE(font, nullptr);
  const uint16_t codes[] = {CodeOf(0x4F60), CodeOf('A')};
  for (uint32_t slot = 0; slot < 2; ++slot) {
    const GlyphImage glyph = ModuleGlyph(font.get(), codes[slot]);
    ASSERT_TRUE(glyph.HasInk());
    const uint32_t left = kMargin + slot * 22;
    for (uint32_t y = 0; y < 20; ++y) {
      for (uint32_t x = 0; x < 20; ++x) {
        const uint8_t coverage = glyph.coverage[y * 20 + x];
        const uint8_t* p = picture.At(left + x, kMargin + y);
        if (coverage == 255) {
          EXPECT_GE(p[0] & p[1] & p[2], 0xF0) << slot << " " << x << "," << y;
        } else if (coverage == 0) {
          EXPECT_LT(p[1], 0x50) << slot << " " << x << "," << y;
          const bool skippedHalf = slot == 1 && x >= 10;
          EXPECT_EQ(p[0] > p[1] + 0x10, skippedHalf) << slot << " " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(QxfontShowTest, PageShowsOneLeadByteSixteenCellsToARow) {
  const ToolRun run = RunQxfont({"show", dir_.File("s.d02"), "--page", "AA", "--scale", "1", "-o", dir_.File("p.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("lead byte AA, trail bytes 40-FE in rows of 16"), std::string::npos) << run.out;
  Picture picture;
  ASSERT_TRUE(ReadPng(dir_.File("p.png"), &picture));
  // Trails 0x40-0xFF are 12 rows of 16.
  EXPECT_EQ(picture.width, 2 * kMargin + 16 * 22 - 2);
  EXPECT_EQ(picture.height, 2 * kMargin + 12 * 22 - 2);
  // 'A' (trail 0xC1) is row 8, column 1: its cell holds light pixels.
  bool light = false;
  for (uint32_t y = 0; y < 20; ++y) {
    for (uint32_t x = 0; x < 10; ++x) light |= picture.At(kMargin + 22 + x, kMargin + 8 * 22 + y)[1] > 0xC0;
  }
  EXPECT_TRUE(light);
}

TEST_F(QxfontShowTest, CharactersWithoutACellAreNamed) {
  const ToolRun run = RunQxfont({"show", dir_.File("s.d02"), "--chars", "A\xF0\x9F\x98\x80", "-o", dir_.File("p.png")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("U+1F600 \xF0\x9F\x98\x80 is not in code page 936"), std::string::npos) << run.err;
  EXPECT_EQ(RunQxfont({"show", dir_.File("s.d02"), "-o", dir_.File("p.png")}).status, 1) << "exists already";
}

}  // namespace
