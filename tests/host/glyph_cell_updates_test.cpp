// Atlas textures brought up to date by cells: the cache's versions, what a collection holds, runs
// of neighbouring cells, and, against the CPU atlas that the pending list fills, textures of several
// owners at different versions that must equal a whole copy of the atlas after every update.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "glyphs/glyph_cell_updates.h"
#include "glyphs/glyph_font.h"
#include "glyphs/glyph_sheet_builder.h"
#include "support/atlas_texture_model.h"

bool operator==(const GlyphCellSnapshot& a, const GlyphCellSnapshot& b) {
  return a.x == b.x && a.y == b.y && a.code == b.code;
}
void PrintTo(const GlyphCellSnapshot& s, std::ostream* out) { *out << s.code << "@" << s.x << "," << s.y; }

namespace {

struct FontDeleter {
  void operator()(GlyphFont* font) const { FreeGlyphFont(font); }
};
using FontPtr = std::unique_ptr<GlyphFont, FontDeleter>;

uint16_t NthCode(uint32_t n) { return GlyphCodeAtSheetCell(n / 190 % 126, n % 190); }

std::vector<GlyphCellSnapshot> Collected(const GlyphCache& cache, uint32_t seen, uint32_t* version = nullptr) {
  GlyphCellUpdates updates;
  EXPECT_TRUE(updates.Collect(cache, seen));
  if (version != nullptr) *version = updates.Version();
  return std::vector<GlyphCellSnapshot>(updates.begin(), updates.end());
}

GlyphCellSnapshot SnapshotOf(const GlyphCell* cell) { return GlyphCellSnapshot{cell->x, cell->y, cell->code}; }

TEST(GlyphCellUpdates, VersionsTellWhichPlacesChangedSinceATextureWasUpdated) {
  GlyphCache cache(24, 24);
  EXPECT_EQ(cache.Version(), 1u);  // never 0: a texture at 0 is always owed its first fill
  uint32_t version = 0;
  EXPECT_TRUE(Collected(cache, 0, &version).empty());
  EXPECT_EQ(version, 1u);

  const GlyphCell* a = cache.Lookup(NthCode(0));
  const uint32_t afterA = cache.Version();
  const GlyphCell* b = cache.Lookup(NthCode(1));
  const GlyphCell* c = cache.Lookup(NthCode(2));
  EXPECT_EQ(cache.Version(), afterA + 2);
  cache.Lookup(NthCode(0));  // a hit changes no place
  EXPECT_EQ(cache.Version(), afterA + 2);

  EXPECT_EQ(Collected(cache, 0, &version),
            (std::vector<GlyphCellSnapshot>{SnapshotOf(c), SnapshotOf(b), SnapshotOf(a)}));  // latest first
  EXPECT_EQ(version, cache.Version());
  EXPECT_EQ(Collected(cache, afterA), (std::vector<GlyphCellSnapshot>{SnapshotOf(c), SnapshotOf(b)}));
  EXPECT_TRUE(Collected(cache, cache.Version()).empty());

  // A full atlas: the miss that evicts gives the least recently used place a new code, and that
  // place is all a texture up to date before it needs.
  for (uint32_t n = 3; cache.FreeCells() > 0; ++n) cache.Lookup(NthCode(n));
  const uint32_t full = cache.Version();
  const GlyphCell* evicted = cache.LeastRecent();
  const GlyphCellSnapshot before = SnapshotOf(evicted);
  ASSERT_EQ(cache.Lookup(NthCode(20000)), evicted);
  EXPECT_EQ(Collected(cache, full), (std::vector<GlyphCellSnapshot>{{before.x, before.y, NthCode(20000)}}));

  // A reset empties every place that held a code; a texture from before it is told so, place by
  // place, and a new texture gets nothing (it is all zeros).
  const uint32_t beforeReset = cache.Version();
  cache.Reset();
  std::vector<GlyphCellSnapshot> emptied = Collected(cache, beforeReset);
  EXPECT_EQ(emptied.size(), 14449u);
  EXPECT_TRUE(std::all_of(emptied.begin(), emptied.end(), [](const GlyphCellSnapshot& s) { return s.code == kNoGlyph; }));
  EXPECT_TRUE(Collected(cache, 0).empty());
  const GlyphCell* again = cache.Lookup(NthCode(7));
  EXPECT_EQ(again->x, 2016);  // the bottom-right place again
  EXPECT_EQ(Collected(cache, 0), std::vector<GlyphCellSnapshot>{SnapshotOf(again)});
  emptied = Collected(cache, beforeReset);
  EXPECT_EQ(emptied.size(), 14449u);
  EXPECT_EQ(emptied.front(), SnapshotOf(again));
  std::string why;
  EXPECT_TRUE(cache.CheckInvariants(&why)) << why;
}

TEST(GlyphCellUpdates, NewGlyphsSideBySideGoInRunsOfOneAtlasRow) {
  GlyphCache cache(24, 24);
  // From the bottom-right leftward: 85 places in the bottom row, then 15 in the row above.
  for (uint32_t n = 0; n < 100; ++n) cache.Lookup(NthCode(n));
  GlyphCellUpdates updates;
  ASSERT_TRUE(updates.Collect(cache, 0));
  struct Run {
    uint32_t left, top, right, bottom;
    size_t count;
    bool operator==(const Run& o) const {
      return left == o.left && top == o.top && right == o.right && bottom == o.bottom && count == o.count;
    }
  };
  auto runs = [&](uint32_t maxCells) {
    std::vector<Run> found;
    updates.ForEachRun(24, 24, maxCells, [&](AtlasBox box, const GlyphCellSnapshot* cells, size_t count) {
      for (size_t i = 0; i < count; ++i) EXPECT_EQ(cells[i].x, box.left + 24 * i);
      found.push_back(Run{box.left, box.top, box.right, box.bottom, count});
    });
    return found;
  };
  EXPECT_EQ(runs(1000), (std::vector<Run>{{1680, 4032, 2040, 4056, 15}, {0, 4056, 2040, 4080, 85}}));
  EXPECT_EQ(runs(40), (std::vector<Run>{{1680, 4032, 2040, 4056, 15},
                                        {0, 4056, 960, 4080, 40},
                                        {960, 4056, 1920, 4080, 40},
                                        {1920, 4056, 2040, 4080, 5}}));

  // Places apart in one row are runs of their own.
  cache.Reset();
  const uint32_t seen = cache.Version();
  for (uint32_t n = 0; n < 3; ++n) cache.Lookup(NthCode(n));
  for (uint32_t n = 0; n < 3; ++n) cache.Lookup(NthCode(n + 500));
  ASSERT_TRUE(updates.Collect(cache, seen));
  EXPECT_EQ(runs(1000).size(), 1u);
  ASSERT_TRUE(updates.Collect(cache, 0));
  EXPECT_EQ(runs(1000).size(), 1u);
}

// ---- Textures of several owners against the CPU atlas ----

uint32_t White(uint16_t code, uint32_t i, uint32_t j) {
  return 0x00FFFFFFu | (SelfDescribingGlyphPixel(code, i, j) & 0xFF000000u);
}

const std::vector<uint8_t>& ColouredSheet() {
  static const std::vector<uint8_t> file = BuildGlyphFontFileFromCells(24, 24, SelfDescribingGlyphPixel);
  return file;
}
const std::vector<uint8_t>& WhiteSheet() {
  static const std::vector<uint8_t> file = BuildGlyphFontFileFromCells(24, 24, White);
  return file;
}

TEST(GlyphCellUpdates, TexturesAtDifferentVersionsEqualAWholeCopyOfTheCpuAtlasAfterEveryUpdate) {
  struct SheetCase {
    const char* what;
    const std::vector<uint8_t>* file;
    uint32_t seed;
  };
  for (const SheetCase& c : {SheetCase{"one colour", &WhiteSheet(), 1}, SheetCase{"coloured", &ColouredSheet(), 2}}) {
    SCOPED_TRACE(c.what);
    FontPtr font(CreateGlyphFontFromBytes(c.file->data(), c.file->size()));
    ASSERT_NE(font, nullptr);
    std::mt19937 random(c.seed);
    auto chance = [&](uint32_t percent) { return random() % 100 < percent; };

    std::vector<uint16_t> recent;
    bool sawFullCache = false, sawReset = false, sawRace = false;
    // Characters seen lately (hits) and any character of the sheet, `fresh` percent of them.
    auto lookUp = [&](uint32_t count, uint32_t fresh) {
      for (uint32_t i = 0; i < count; ++i) {
        const uint16_t code = !recent.empty() && !chance(fresh) ? recent[random() % recent.size()]
                                                                : NthCode(random() % (126 * 190));
        LookupGlyph(font.get(), code);
        recent.push_back(code);
        if (recent.size() > 500) recent.erase(recent.begin(), recent.begin() + 250);
        sawFullCache = sawFullCache || font->cache.FreeCells() == 0;
      }
    };

    // Two four-byte textures (one updated by cells, one by runs) and one of coverage only.
    using Way = AtlasTextureModel::Way;
    AtlasTextureModel textures[] = {{4, Way::kCells}, {4, Way::kRuns}, {1, Way::kCells}};
    auto collect = [&](GlyphCellUpdates& updates, uint32_t seen) { return updates.Collect(font->cache, seen); };
    for (int step = 0; step < 120; ++step) {
      if (chance(5)) lookUp(6000, 100);  // a screen of new text
      lookUp(random() % 600, 40);
      if (chance(2) || step == 80) {
        ResetGlyphCache(font.get());
        sawReset = true;
      }
      AtlasTextureModel& texture = textures[random() % 3];
      if (chance(4)) texture.Recreate();
      if (chance(50)) continue;  // this texture falls behind for a while
      if (chance(30)) {
        // Places change between the collection and the painting: the texture holds the older
        // version now, and the next update brings it the rest.
        sawRace |= texture.Update(*font, [&](GlyphCellUpdates& updates, uint32_t seen) {
          const bool collected = collect(updates, seen);
          lookUp(1 + random() % 300, 40);
          return collected;
        });
      }
      texture.Update(*font, collect);
      ASSERT_TRUE(texture.HoldsWholeCopyOfCpuAtlas(*font)) << "step " << step << ", texture " << &texture - textures;
    }
    // Every texture, however far behind, catches up.
    for (AtlasTextureModel& texture : textures) {
      texture.Update(*font, collect);
      EXPECT_TRUE(texture.HoldsWholeCopyOfCpuAtlas(*font)) << &texture - textures;
    }
    EXPECT_TRUE(sawFullCache && sawReset && sawRace)
        << "the run does not test what it says: " << sawFullCache << sawReset << sawRace;
    std::string why;
    EXPECT_TRUE(font->cache.CheckInvariants(&why)) << why;
  }
}

}  // namespace
