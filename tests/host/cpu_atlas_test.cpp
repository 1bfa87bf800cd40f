// The CPU atlas: glyph pixels at their cells, the rows each upload still owes, and the copies
// into textures of four and one bytes per pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "glyphs/glyph_font.h"
#include "glyphs/glyph_sheet_builder.h"

bool operator==(const AtlasRows& a, const AtlasRows& b) { return a.top == b.top && a.bottom == b.bottom; }

namespace {

struct FontDeleter {
  void operator()(GlyphFont* font) const { FreeGlyphFont(font); }
};
using FontPtr = std::unique_ptr<GlyphFont, FontDeleter>;

FontPtr Font24() {
  static const std::vector<uint8_t> file = BuildGlyphFontFileFromCells(24, 24, SelfDescribingGlyphPixel);
  return FontPtr(CreateGlyphFontFromBytes(file.data(), file.size()));
}

std::vector<AtlasRows> Runs(const CpuAtlas& atlas, uint32_t seen, uint32_t joinGap = 0) {
  std::vector<AtlasRows> runs;
  atlas.ForEachChangedRun(seen, joinGap, [&](AtlasRows rows) { runs.push_back(rows); });
  return runs;
}

TEST(CpuAtlas, ANewTextureIsOwedEveryRowThenOnlyWhatChanged) {
  FontPtr font = Font24();
  ASSERT_NE(font, nullptr);
  CpuAtlas& atlas = font->atlas;
  EXPECT_EQ(Runs(atlas, 0), (std::vector<AtlasRows>{{0, 4096}}));  // even its zeros
  uint32_t seen = atlas.Version();
  EXPECT_TRUE(Runs(atlas, seen).empty());

  // The first cells go to the bottom-right: one run of one cell's rows.
  const GlyphCell* first = LookupGlyph(font.get(), 0xB0A1);
  ASSERT_TRUE(DrainPendingGlyphs(font.get()));
  EXPECT_FALSE(DrainPendingGlyphs(font.get()));  // nothing left
  EXPECT_EQ(Runs(atlas, seen), (std::vector<AtlasRows>{{4056, 4080}}));
  uint32_t pixel;
  std::memcpy(&pixel, atlas.Pixels() + (static_cast<size_t>(first->y + 5) * 2048 + first->x + 7) * 4, 4);
  EXPECT_EQ(pixel, SelfDescribingGlyphPixel(0xB0A1, 5, 7));

  // Cells far apart are separate runs unless the gap between them is small enough to join.
  seen = atlas.Version();
  GlyphCell top{};
  top.y = 48;
  top.code = 0xB0A2;
  atlas.WriteCell(font->sheet, top);
  GlyphCell near{};
  near.y = 96;
  near.code = 0xB0A3;
  atlas.WriteCell(font->sheet, near);
  atlas.WriteCell(font->sheet, *first);
  EXPECT_EQ(Runs(atlas, seen), (std::vector<AtlasRows>{{48, 72}, {96, 120}, {4056, 4080}}));
  EXPECT_EQ(Runs(atlas, seen, 24), (std::vector<AtlasRows>{{48, 120}, {4056, 4080}}));

  // Clearing (a cache reset) owes every row again.
  seen = atlas.Version();
  atlas.Clear();
  EXPECT_EQ(Runs(atlas, seen), (std::vector<AtlasRows>{{0, 4096}}));
}

TEST(CpuAtlas, CopiesRowsAsStoredOrAsCoverage) {
  FontPtr font = Font24();
  ASSERT_NE(font, nullptr);
  GlyphCell cell{};
  cell.x = 2048 - 24;
  cell.y = 24;
  cell.code = 0xC1AA;
  font->atlas.WriteCell(font->sheet, cell);

  // Four bytes per pixel, into rows with room to spare: the copy stays inside its rows.
  const int32_t pitch = 2048 * 4 + 16;
  std::vector<uint8_t> wide(size_t{pitch} * 2, 0x55);
  font->atlas.CopyRows({30, 32}, wide.data(), pitch, 4);
  uint32_t pixel;
  std::memcpy(&pixel, wide.data() + size_t{2024 + 3} * 4, 4);
  EXPECT_EQ(pixel, SelfDescribingGlyphPixel(0xC1AA, 6, 3));
  EXPECT_EQ(wide[2048 * 4], 0x55);  // the spare bytes behind a row are untouched

  // One byte per pixel: each pixel's coverage.
  std::vector<uint8_t> narrow(2048 * 2, 0x55);
  font->atlas.CopyRows({30, 32}, narrow.data(), 2048, 1);
  EXPECT_EQ(narrow[2048 + 2024 + 3], static_cast<uint8_t>(SelfDescribingGlyphPixel(0xC1AA, 7, 3) >> 24));
  EXPECT_EQ(narrow[0], 0);
}

}  // namespace
