// The glyph cache: code normalisation, atlas placement, least-recently-used order and eviction,
// the pending list, and the reset, all through the cache's own interface.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "glyphs/glyph_cache.h"
#include "glyphs/glyph_font.h"
#include "glyphs/glyph_sheet_builder.h"

// Allocations that ask not to throw fail while this is set: the cache's queue entries come from
// them.
bool g_failNothrowNew = false;
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (g_failNothrowNew) return nullptr;
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept { ::operator delete(pointer); }

// Reaches into a cache to break it on purpose: the invariant walk must notice.
class GlyphCacheProbe {
 public:
  static GlyphCell*& Filed(GlyphCache& cache, uint16_t code) { return cache.cells_[code]; }
  static uint32_t& FreeCells(GlyphCache& cache) { return cache.freeCells_; }
  static std::atomic<PendingGlyph*>& Pending(GlyphCache& cache) { return cache.pending_; }
};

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

FontPtr LoadSheet24() { return FontPtr(CreateGlyphFontFromBytes(Sheet24().data(), Sheet24().size())); }

// The n-th distinct code of the sheet, in sheet order.
uint16_t NthCode(uint32_t n) { return GlyphCodeAtSheetCell(n / 190, n % 190); }

std::vector<const GlyphCell*> Pending(const GlyphCache& cache) {
  std::vector<const GlyphCell*> cells;
  for (const PendingGlyph* entry = cache.PeekPending(); entry != nullptr; entry = entry->next)
    cells.push_back(entry->cell);
  return cells;
}

void ExpectConsistent(const GlyphCache& cache) {
  std::string why;
  EXPECT_TRUE(cache.CheckInvariants(&why)) << why;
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
  GlyphCache& cache = font->cache;
  EXPECT_EQ(cache.FreeCells(), 14449u);

  const GlyphCell* cell = LookupGlyph(font.get(), 'A');
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->code, 0xC1AA);
  EXPECT_EQ(cell->x, 2016);
  EXPECT_EQ(cell->y, 4056);
  EXPECT_FLOAT_EQ(cell->texLeft, 0.984375f);
  EXPECT_FLOAT_EQ(cell->texTop, 0.990234375f);
  EXPECT_FLOAT_EQ(cell->texRight, 0.99609375f);
  EXPECT_FLOAT_EQ(cell->texBottom, 0.99609375f);
  EXPECT_EQ(cache.FreeCells(), 14448u);
  EXPECT_EQ(cache.Find(0xC1AA), cell);
  EXPECT_EQ(cache.MostRecent(), cell);
  EXPECT_EQ(cache.LeastRecent(), cell);
  EXPECT_EQ(Pending(cache), std::vector<const GlyphCell*>{cell});

  // The cell's pixels land where its coordinates point.
  font->atlas.WriteCell(font->sheet, *cell);
  uint32_t corner;
  std::memcpy(&corner, font->atlas.Pixels() + ((4056 + 23) * 2048 + 2016 + 23) * 4, 4);
  EXPECT_EQ(corner, SelfDescribingGlyphPixel(0xC1AA, 23, 23));
  ExpectConsistent(cache);
}

TEST(GlyphCache, HitsMoveToTheHeadAndQueueNothing) {
  GlyphCache cache(24, 24);
  const GlyphCell* a = cache.Lookup(NthCode(0));
  const GlyphCell* b = cache.Lookup(NthCode(1));
  const GlyphCell* c = cache.Lookup(NthCode(2));
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(Pending(cache), (std::vector<const GlyphCell*>{c, b, a}));  // newest first

  EXPECT_EQ(cache.Lookup(NthCode(2)), c);  // already the head: nothing changes
  EXPECT_EQ(cache.MostRecent(), c);
  EXPECT_EQ(cache.Lookup(NthCode(1)), b);  // from the middle
  EXPECT_EQ(cache.Lookup(NthCode(0)), a);  // from the tail
  EXPECT_EQ(cache.MostRecent(), a);
  EXPECT_EQ(a->older, b);
  EXPECT_EQ(b->older, c);
  EXPECT_EQ(cache.LeastRecent(), c);
  EXPECT_EQ(c->newer, b);
  EXPECT_EQ(Pending(cache).size(), 3u);
  EXPECT_EQ(cache.FreeCells(), 14446u);
  ExpectConsistent(cache);
}

TEST(GlyphCache, FullAtlasEvictsTheLeastRecentlyUsed) {
  GlyphCache cache(24, 24);
  std::set<std::pair<int, int>> places;
  const GlyphCell* last = nullptr;
  for (uint32_t n = 0; n < 14449; ++n) {
    last = cache.Lookup(NthCode(n));
    ASSERT_NE(last, nullptr);
    places.insert({last->x, last->y});
  }
  EXPECT_EQ(places.size(), 14449u);
  EXPECT_EQ(last->x, 24);
  EXPECT_EQ(last->y, 0);
  EXPECT_EQ(places.count({0, 0}), 0u);  // index 0 is never handed out
  EXPECT_EQ(cache.FreeCells(), 0u);

  // Touch the oldest, so the second oldest is the one evicted.
  const GlyphCell* oldest = cache.Find(NthCode(0));
  const GlyphCell* secondOldest = cache.Find(NthCode(1));
  EXPECT_EQ(cache.Lookup(NthCode(0)), oldest);
  EXPECT_EQ(Pending(cache).size(), 14449u);  // every cell once, the touched one not again

  // A reassigned cell that still waits in the list keeps its one entry: the writer takes the code
  // the cell holds when it gets there, and the list stays bounded when nothing drains it.
  const GlyphCell* reused = cache.Lookup(NthCode(14449));
  EXPECT_EQ(reused, secondOldest);
  EXPECT_EQ(reused->code, NthCode(14449));
  EXPECT_EQ(cache.Find(NthCode(1)), nullptr);
  EXPECT_EQ(cache.MostRecent(), reused);
  EXPECT_EQ(Pending(cache).size(), 14449u);
  ExpectConsistent(cache);

  // The evicted code comes back in a cell of its own, evicting the next least recently used.
  const GlyphCell* third = cache.Find(NthCode(2));
  const GlyphCell* back = cache.Lookup(NthCode(1));
  EXPECT_EQ(back, third);
  EXPECT_NE(back, reused);
  EXPECT_EQ(cache.Find(NthCode(2)), nullptr);
  ExpectConsistent(cache);

  // Once a writer took the list, the next reassignment is queued again.
  FreePendingGlyphs(cache.TakePending());
  const GlyphCell* evicted = cache.LeastRecent();
  EXPECT_EQ(cache.Lookup(NthCode(20000)), evicted);
  EXPECT_EQ(Pending(cache), std::vector<const GlyphCell*>{evicted});
  ExpectConsistent(cache);
}

// A cell given a code without its queue entry would never be written by the drains: without the
// entry, nothing changes at all, and the code is placed by a later lookup.
TEST(GlyphCache, AQueueEntryThatCannotBeMadeChangesNothing) {
  GlyphCache cache(24, 24);
  for (uint32_t n = 0; cache.FreeCells() > 0; ++n) cache.Lookup(NthCode(n));
  FreePendingGlyphs(cache.TakePending());
  cache.Lookup(NthCode(23000));  // an eviction, so that the reset below has a cell to hand out again
  FreePendingGlyphs(cache.TakePending());
  for (bool afterReset : {false, true}) {
    SCOPED_TRACE(afterReset ? "a kept cell after a reset" : "an eviction");
    if (afterReset) cache.Reset();
    const uint32_t version = cache.Version();
    const uint32_t freeCells = cache.FreeCells();
    const GlyphCell* tail = cache.LeastRecent();
    g_failNothrowNew = true;
    EXPECT_EQ(cache.Lookup(NthCode(20000)), nullptr);
    g_failNothrowNew = false;
    EXPECT_EQ(cache.Find(NthCode(20000)), nullptr);
    EXPECT_EQ(cache.Version(), version);
    EXPECT_EQ(cache.FreeCells(), freeCells);
    EXPECT_EQ(cache.LeastRecent(), tail);
    EXPECT_EQ(cache.PeekPending(), nullptr);
    ExpectConsistent(cache);

    const GlyphCell* cell = cache.Lookup(NthCode(20000));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(Pending(cache), std::vector<const GlyphCell*>{cell});
    FreePendingGlyphs(cache.TakePending());
  }
}

TEST(GlyphCache, NoFontOrCodesOutsideTheSheetGiveNoCell) {
  EXPECT_EQ(LookupGlyph(nullptr, 'A'), nullptr);

  FontPtr font = LoadSheet24();
  for (uint32_t code : {0x40FFu, 0xFF81u, 0xFFFFu, 0xFFB0u}) EXPECT_EQ(LookupGlyph(font.get(), code), nullptr);
  EXPECT_EQ(font->cache.FreeCells(), 14449u);
  EXPECT_EQ(font->cache.PeekPending(), nullptr);
  EXPECT_FALSE(font->cache.HasPending());
}

TEST(GlyphCache, ResetEmptiesTheCacheAndReusesCellsAtTheirPlaces) {
  FontPtr font = LoadSheet24();
  GlyphCache& cache = font->cache;
  std::vector<const GlyphCell*> before;
  for (uint32_t n = 0; n < 14449 + 10; ++n) before.push_back(LookupGlyph(font.get(), NthCode(n)));
  font->atlas.Pixels()[12345] = 7;

  ResetGlyphCache(font.get());
  EXPECT_EQ(cache.FreeCells(), 14449u);
  EXPECT_EQ(cache.MostRecent(), nullptr);
  EXPECT_EQ(cache.PeekPending(), nullptr);
  EXPECT_EQ(font->atlas.Pixels()[12345], 0);
  for (uint32_t code = 0; code < 65536; ++code) ASSERT_EQ(cache.Find(static_cast<uint16_t>(code)), nullptr);
  ExpectConsistent(cache);

  // The next new code is placed at the bottom-right again, in the cell that was there before.
  const GlyphCell* first = LookupGlyph(font.get(), NthCode(500));
  EXPECT_EQ(first, before[0]);
  EXPECT_EQ(first->x, 2016);
  EXPECT_EQ(first->y, 4056);
  EXPECT_EQ(first->code, NthCode(500));
  EXPECT_EQ(Pending(cache), std::vector<const GlyphCell*>{first});

  // Filling and overflowing the atlas again never puts two live cells on one place, and no cell is
  // created twice for one place.
  std::set<const GlyphCell*> cells(before.begin(), before.end());
  for (uint32_t n = 0; n < 14449 + 100; ++n) {
    const GlyphCell* cell = LookupGlyph(font.get(), NthCode(n + 3000));
    ASSERT_NE(cell, nullptr);
    cells.insert(cell);
  }
  ExpectConsistent(cache);
  EXPECT_EQ(cells.size(), 14449u);
}

TEST(GlyphCache, SmallCellsUseTheFullIndex) {
  // 1 x 1 cells: 8,388,608 atlas places. A 16-bit index would put the first cell at row 31.
  GlyphCache cache(1, 1);
  EXPECT_EQ(cache.FreeCells(), 2048u * 4096 - 1);
  const GlyphCell* cell = cache.Lookup(0xB0A1);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->x, 2047);
  EXPECT_EQ(cell->y, 4095);
  for (uint32_t n = 0; n < 23940; ++n) ASSERT_NE(cache.Lookup(NthCode(n)), nullptr);
  ExpectConsistent(cache);
}

TEST(GlyphCacheInvariants, WalkerFindsBrokenCaches) {
  GlyphCache cache(24, 24);
  for (uint32_t n = 0; n < 5; ++n) cache.Lookup(NthCode(n));
  std::string why;
  ASSERT_TRUE(cache.CheckInvariants(&why)) << why;

  auto* head = const_cast<GlyphCell*>(cache.MostRecent());
  GlyphCell* second = head->older;
  const uint16_t savedX = second->x;
  second->x = head->x;
  EXPECT_FALSE(cache.CheckInvariants(&why));
  EXPECT_NE(why.find("share"), std::string::npos) << why;
  second->x = savedX;

  GlyphCacheProbe::Filed(cache, head->code) = nullptr;
  EXPECT_FALSE(cache.CheckInvariants(&why));
  GlyphCacheProbe::Filed(cache, head->code) = head;

  ++GlyphCacheProbe::FreeCells(cache);
  EXPECT_FALSE(cache.CheckInvariants(&why));
  --GlyphCacheProbe::FreeCells(cache);

  GlyphCell stray{};
  PendingGlyph* entry = new PendingGlyph{&stray, GlyphCacheProbe::Pending(cache)};
  GlyphCacheProbe::Pending(cache) = entry;
  EXPECT_FALSE(cache.CheckInvariants(&why));
  GlyphCacheProbe::Pending(cache) = entry->next;
  delete entry;
  EXPECT_TRUE(cache.CheckInvariants(&why)) << why;
}

}  // namespace
