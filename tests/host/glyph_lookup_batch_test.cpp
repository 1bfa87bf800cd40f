// A batch of glyph lookups must leave the cache exactly as the same lookups made one by one: the
// same code in every cell, the same recency order, the same pending list and free count.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "glyphs/glyph_cache.h"
#include "glyphs/glyph_code.h"
#include "glyphs/glyph_lookup_batch.h"
#include "support/glyph_cache_state.h"

namespace {

// Also where each code of the run is filed: a code evicted in one cache must be gone in the other.
std::vector<std::string> Filing(const GlyphCache& cache, const std::vector<uint32_t>& run) {
  std::vector<std::string> filed;
  for (uint32_t code : run) {
    const GlyphCell* cell = cache.Find(NormaliseGlyphCode(code));
    filed.push_back(cell != nullptr ? DescribeGlyphCell(*cell) : "-");
  }
  return filed;
}

::testing::AssertionResult BatchEqualsOneByOne(uint32_t cellWidth, uint32_t cellHeight,
                                               const std::vector<uint32_t>& run) {
  GlyphCache oneByOne(cellWidth, cellHeight);
  for (uint32_t code : run) oneByOne.Lookup(code);

  GlyphCache batched(cellWidth, cellHeight);
  GlyphLookupBatch batch(batched.FreeCells());
  for (uint32_t code : run) batch.Add(code);
  const std::vector<uint16_t> replay = batch.Replay();
  for (uint16_t code : replay) batched.Lookup(code);

  std::string why;
  // (The invariant walk counts a cache without cells as broken; there is nothing in it to walk.)
  if (batched.CellCount() != 0 && !batched.CheckInvariants(&why)) return ::testing::AssertionFailure() << why;
  if (!(StateOfGlyphCache(batched) == StateOfGlyphCache(oneByOne))) {
    return ::testing::AssertionFailure() << "states differ";
  }
  if (Filing(batched, run) != Filing(oneByOne, run)) return ::testing::AssertionFailure() << "filing differs";
  // At most two lookups per cell handed out.
  if (replay.size() > 2 * size_t{batch.HandedOut()}) {
    return ::testing::AssertionFailure() << replay.size() << " lookups";
  }
  return ::testing::AssertionSuccess();
}

uint16_t NthCode(uint32_t n) { return GlyphCodeAtSheetCell(n / 190 % 126, n % 190); }

// Cell sizes: 512 gives 4 x 8 = 31 free cells, 24 the real 14,449.
TEST(GlyphLookupBatch, EndsAsOneByOneOnRunsWhereCodesRepeat) {
  std::mt19937 random(1312);
  for (int round = 0; round < 400; ++round) {
    const uint32_t cellSize = round % 4 == 0 ? 1024 : 512;  // 1024: 2 x 4 = 7 free cells
    // Few distinct codes: no eviction at all; more than the cells: thrashing.
    const uint32_t distinct = 1 + random() % (round % 2 == 0 ? 20 : 90);
    std::vector<uint32_t> run(random() % 600);
    for (uint32_t& code : run) {
      const uint32_t pick = random() % 16;
      if (pick == 0) code = 0x21 + random() % 94;       // ASCII: filed under its private glyph
      else if (pick == 1) code = 0xFF00 | random() % 256;  // trail 0xFF: refused, changes nothing
      else if (pick == 2 && &code != run.data()) code = *(&code - 1);  // the same again
      else code = NthCode(random() % distinct);
    }
    ASSERT_TRUE(BatchEqualsOneByOne(cellSize, cellSize, run)) << "round " << round;
  }
}

TEST(GlyphLookupBatch, EndsAsOneByOneOnAFullSizeAtlas) {
  // Every character of a large sheet, twice over in shuffled order, then a few again: more distinct
  // codes than the 14,449 cells of 24 x 24 glyphs.
  std::mt19937 random(77);
  std::vector<uint32_t> run;
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<uint32_t> codes;
    for (uint32_t n = 0; n < 20000; ++n) codes.push_back(NthCode(n));
    std::shuffle(codes.begin(), codes.end(), random);
    run.insert(run.end(), codes.begin(), codes.end());
  }
  for (uint32_t n = 0; n < 500; ++n) run.push_back(NthCode(n * 7));
  EXPECT_TRUE(BatchEqualsOneByOne(24, 24, run));
  // Fewer distinct codes than cells: the replay is one lookup per code and one per recency.
  run.resize(9000);
  EXPECT_TRUE(BatchEqualsOneByOne(24, 24, run));
}

TEST(GlyphLookupBatch, EdgeRuns) {
  const std::vector<std::vector<uint32_t>> runs = {
      {},
      {0xFFFF, 0x41FF},                    // refused only
      {'A', 'A', 'A'},                     // one code, repeated
      {NthCode(1), NthCode(2), NthCode(1)},
      {'A', 0xC1AA, ' ', 0x4081},          // different codes filed under one glyph
  };
  for (const auto& run : runs) {
    EXPECT_TRUE(BatchEqualsOneByOne(24, 24, run));
    EXPECT_TRUE(BatchEqualsOneByOne(1024, 1024, run));
    // One free cell; one cell, which is never handed out; no cell at all.
    EXPECT_TRUE(BatchEqualsOneByOne(2048, 2048, run));
    EXPECT_TRUE(BatchEqualsOneByOne(2048, 4096, run));
    EXPECT_TRUE(BatchEqualsOneByOne(4096, 4096, run));
  }
}

}  // namespace
