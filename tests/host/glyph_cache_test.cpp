// The glyph cache: code normalisation, atlas placement, least-recently-used order and eviction,
// the pending list, and the reset.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "glyphs/glyph_font.h"
#include "glyphs/glyph_sheet_builder.h"

namespace {

struct FontDeleter {
  void operator()(GlyphFont* font) const { FreeGlyphFont(font); }
};
using FontPtr = std::unique_ptr<GlyphFont, FontDeleter>;

// The 4560 x 3024 sheet: 24 x 24 cells, an atlas of 85 x 170 cells.
const std::vector<uint8_t>& Sheet24() {
  static const std::vector<uint8_t> file = BuildGlyphFontFileFromCells(24, 24, SelfDescribingGlyphPixel);
  return file;
}

// Installed as the head of FontList, as start-up leaves it.
FontPtr LoadSheet24() {
  GlyphFont* font = CreateGlyphFontFromBytes(Sheet24().data(), Sheet24().size());
  if (font != nullptr) {
    font->next = FontList;
    FontList = font;
  }
  return FontPtr(font);
}

// The n-th distinct code of the sheet, in sheet order.
uint16_t NthCode(uint32_t n) { return GlyphCodeAtSheetCell(n / 190, n % 190); }

std::vector<const GlyphCell*> Pending(const GlyphFont& font) {
  std::vector<const GlyphCell*> cells;
  for (const PendingGlyph* entry = font.pendingGlyphs; entry != nullptr; entry = entry->next)
    cells.push_back(entry->cell);
  return cells;
}

void ExpectConsistent(const GlyphFont& font) {
  std::string why;
  EXPECT_TRUE(CheckGlyphCacheInvariants(font, &why)) << why;
}

TEST(GlyphCode, Normalisation) {
  const struct {
    uint32_t code;
    uint16_t normal;
  } cases[] = {
      {'A', 0xC1AA},     {'~', 0xFEAA},     {'!', 0xA1AA},     {' ', 0x4081},  {0, 0x4081},
      {0x7F, 0x4081},    {0xB080, 0xB081},  {0x3FB0, 0x40B0},  {0x40B0, 0x40B0}, {0xA1B0, 0xA1B0},
      {0x10041, 0xC1AA},  // a wider argument is cut to 16 bits
      {0x4182, 0x4182},  {0x7FB0, 0x7FB0},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseGlyphCode(c.code), c.normal) << std::hex << c.code;
}

TEST(GlyphCache, FirstCellIsBottomRightWithItsTextureCoordinates) {
  FontPtr font = LoadSheet24();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->freeCells, 14449u);

  GlyphCell* cell = LookupGlyph(nullptr, 'A');  // no font means the head of FontList
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->code, 0xC1AA);
  EXPECT_EQ(cell->x, 2016);
  EXPECT_EQ(cell->y, 4056);
  EXPECT_FLOAT_EQ(cell->texLeft, 0.984375f);
  EXPECT_FLOAT_EQ(cell->texTop, 0.990234375f);
  EXPECT_FLOAT_EQ(cell->texRight, 0.99609375f);
  EXPECT_FLOAT_EQ(cell->texBottom, 0.99609375f);
  EXPECT_EQ(font->freeCells, 14448u);
  EXPECT_EQ(font->cells[0xC1AA], cell);
  EXPECT_EQ(font->lruHead, cell);
  EXPECT_EQ(font->lruTail, cell);
  EXPECT_EQ(Pending(*font), std::vector<const GlyphCell*>{cell});

  // The cell's pixels land where its coordinates point.
  WriteGlyphPixels(font.get(), cell, font->atlasPixels + (cell->y * font->atlasWidth + cell->x) * 4,
                   font->atlasWidth * 4, 4);
  uint32_t corner;
  std::memcpy(&corner, font->atlasPixels + ((4056 + 23) * 2048 + 2016 + 23) * 4, 4);
  EXPECT_EQ(corner, SelfDescribingGlyphPixel(0xC1AA, 23, 23));
  ExpectConsistent(*font);
}

TEST(GlyphCache, HitsMoveToTheHeadAndQueueNothing) {
  FontPtr font = LoadSheet24();
  GlyphCell* a = LookupGlyph(font.get(), NthCode(0));
  GlyphCell* b = LookupGlyph(font.get(), NthCode(1));
  GlyphCell* c = LookupGlyph(font.get(), NthCode(2));
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(Pending(*font), (std::vector<const GlyphCell*>{c, b, a}));  // newest first

  EXPECT_EQ(LookupGlyph(font.get(), NthCode(2)), c);  // already the head: nothing changes
  EXPECT_EQ(font->lruHead, c);
  EXPECT_EQ(LookupGlyph(font.get(), NthCode(1)), b);  // from the middle
  EXPECT_EQ(LookupGlyph(font.get(), NthCode(0)), a);  // from the tail
  EXPECT_EQ(font->lruHead, a);
  EXPECT_EQ(a->older, b);
  EXPECT_EQ(b->older, c);
  EXPECT_EQ(font->lruTail, c);
  EXPECT_EQ(c->newer, b);
  EXPECT_EQ(Pending(*font).size(), 3u);
  EXPECT_EQ(font->freeCells, 14446u);
  ExpectConsistent(*font);
}

TEST(GlyphCache, FullAtlasEvictsTheLeastRecentlyUsed) {
  FontPtr font = LoadSheet24();
  std::set<std::pair<int, int>> places;
  GlyphCell* last = nullptr;
  for (uint32_t n = 0; n < 14449; ++n) {
    last = LookupGlyph(font.get(), NthCode(n));
    ASSERT_NE(last, nullptr);
    places.insert({last->x, last->y});
  }
  EXPECT_EQ(places.size(), 14449u);
  EXPECT_EQ(last->x, 24);
  EXPECT_EQ(last->y, 0);
  EXPECT_EQ(places.count({0, 0}), 0u);  // index 0 is never handed out
  EXPECT_EQ(font->freeCells, 0u);

  // Touch the oldest, so the second oldest is the one evicted.
  GlyphCell* oldest = font->cells[NthCode(0)];
  GlyphCell* secondOldest = font->cells[NthCode(1)];
  EXPECT_EQ(LookupGlyph(font.get(), NthCode(0)), oldest);
  EXPECT_EQ(Pending(*font).size(), 14449u);  // every cell once, the touched one not again

  // A reassigned cell that still waits in the list keeps its one entry: the writer takes the code
  // the cell holds when it gets there, and the list stays bounded when nothing drains it.
  GlyphCell* reused = LookupGlyph(font.get(), NthCode(14449));
  EXPECT_EQ(reused, secondOldest);
  EXPECT_EQ(reused->code, NthCode(14449));
  EXPECT_EQ(font->cells[NthCode(1)], nullptr);
  EXPECT_EQ(font->lruHead, reused);
  EXPECT_EQ(Pending(*font).size(), 14449u);
  ExpectConsistent(*font);

  // The evicted code comes back in a cell of its own, evicting the next least recently used.
  GlyphCell* third = font->cells[NthCode(2)];
  GlyphCell* back = LookupGlyph(font.get(), NthCode(1));
  EXPECT_EQ(back, third);
  EXPECT_NE(back, reused);
  EXPECT_EQ(font->cells[NthCode(2)], nullptr);
  ExpectConsistent(*font);

  // Once a writer took the list, the next reassignment is queued again.
  for (PendingGlyph* entry = TakePendingGlyphs(font.get()); entry != nullptr;) {
    PendingGlyph* next = entry->next;
    delete entry;
    entry = next;
  }
  GlyphCell* evicted = font->lruTail;
  EXPECT_EQ(LookupGlyph(font.get(), NthCode(20000)), evicted);
  EXPECT_EQ(Pending(*font), std::vector<const GlyphCell*>{evicted});
  ExpectConsistent(*font);
}

TEST(GlyphCache, NoFontOrCodesOutsideTheSheetGiveNoCell) {
  ASSERT_EQ(FontList, nullptr);
  EXPECT_EQ(LookupGlyph(nullptr, 'A'), nullptr);

  FontPtr font = LoadSheet24();
  for (uint32_t code : {0x40FFu, 0xFF81u, 0xFFFFu, 0xFFB0u}) EXPECT_EQ(LookupGlyph(nullptr, code), nullptr);
  EXPECT_EQ(font->freeCells, 14449u);
  EXPECT_EQ(font->pendingGlyphs, nullptr);
}

TEST(GlyphCache, ResetEmptiesTheCacheAndReusesCellsAtTheirPlaces) {
  FontPtr font = LoadSheet24();
  std::vector<GlyphCell*> before;
  for (uint32_t n = 0; n < 14449 + 10; ++n) before.push_back(LookupGlyph(font.get(), NthCode(n)));
  font->atlasPixels[12345] = 7;

  ResetGlyphCache(font.get());
  EXPECT_EQ(font->freeCells, 14449u);
  EXPECT_EQ(font->lruHead, nullptr);
  EXPECT_EQ(font->pendingGlyphs, nullptr);
  EXPECT_EQ(font->atlasPixels[12345], 0);
  for (const GlyphCell* cell : font->cells) ASSERT_EQ(cell, nullptr);
  ExpectConsistent(*font);

  // The next new code is placed at the bottom-right again, in the cell that was there before.
  GlyphCell* first = LookupGlyph(font.get(), NthCode(500));
  EXPECT_EQ(first, before[0]);
  EXPECT_EQ(first->x, 2016);
  EXPECT_EQ(first->y, 4056);
  EXPECT_EQ(first->code, NthCode(500));
  EXPECT_EQ(Pending(*font), std::vector<const GlyphCell*>{first});

  // Filling and overflowing the atlas again never puts two live cells on one place.
  for (uint32_t n = 0; n < 14449 + 100; ++n) ASSERT_NE(LookupGlyph(font.get(), NthCode(n + 3000)), nullptr);
  ExpectConsistent(*font);
  EXPECT_EQ(font->createdCells.size(), 14449u);  // no cell was created twice for one place
}

TEST(GlyphCache, SmallCellsUseTheFullIndex) {
  // 1 x 1 cells: 8,388,608 atlas places. A 16-bit index would put the first cell at row 31.
  const std::vector<uint8_t> file = BuildGlyphFontFile(190, 126, [](uint32_t, uint32_t) { return 0u; });
  FontPtr font(CreateGlyphFontFromBytes(file.data(), file.size()));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->freeCells, 2048u * 4096 - 1);
  GlyphCell* cell = LookupGlyph(font.get(), 0xB0A1);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->x, 2047);
  EXPECT_EQ(cell->y, 4095);
  for (uint32_t n = 0; n < 23940; ++n) ASSERT_NE(LookupGlyph(font.get(), NthCode(n)), nullptr);
  ExpectConsistent(*font);
}

TEST(GlyphCacheInvariants, WalkerFindsBrokenCaches) {
  FontPtr font = LoadSheet24();
  for (uint32_t n = 0; n < 5; ++n) LookupGlyph(font.get(), NthCode(n));
  std::string why;
  ASSERT_TRUE(CheckGlyphCacheInvariants(*font, &why)) << why;

  GlyphCell* head = font->lruHead;
  GlyphCell* second = head->older;
  const uint16_t savedX = second->x;
  second->x = head->x;
  EXPECT_FALSE(CheckGlyphCacheInvariants(*font, &why));
  EXPECT_NE(why.find("share"), std::string::npos) << why;
  second->x = savedX;

  font->cells[head->code] = nullptr;
  EXPECT_FALSE(CheckGlyphCacheInvariants(*font, &why));
  font->cells[head->code] = head;

  ++font->freeCells;
  EXPECT_FALSE(CheckGlyphCacheInvariants(*font, &why));
  --font->freeCells;

  GlyphCell stray{};
  PendingGlyph* entry = new PendingGlyph{&stray, font->pendingGlyphs};
  font->pendingGlyphs = entry;
  EXPECT_FALSE(CheckGlyphCacheInvariants(*font, &why));
  font->pendingGlyphs = entry->next;
  delete entry;
  EXPECT_TRUE(CheckGlyphCacheInvariants(*font, &why)) << why;
}

}  // namespace
