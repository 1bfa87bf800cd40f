// LookupGlyph: a hit, a miss that takes a free cell, and a miss that evicts. Upkeep that is not part
// of a lookup (draining the pending list, resetting a used-up font) runs with the timer paused.
#include <benchmark/benchmark.h>

#include <vector>

#include "glyphs/glyph_font.h"
#include "glyphs/glyph_sheet_builder.h"

namespace {

GlyphFont* FontWithCells(uint16_t cellWidth, uint16_t cellHeight) {
  const std::vector<uint8_t> file =
      BuildGlyphFontFileFromCells(cellWidth, cellHeight, [](uint16_t, uint32_t, uint32_t) { return 0u; });
  return CreateGlyphFontFromBytes(file.data(), file.size());
}

constexpr uint32_t kSheetCodes = 126 * 190;
uint16_t NthCode(uint32_t n) { return GlyphCodeAtSheetCell(n % kSheetCodes / 190, n % 190); }

void DropPending(GlyphFont* font) { FreePendingGlyphs(TakePendingGlyphs(font)); }

void BM_LookupGlyphHit(benchmark::State& state) {
  GlyphFont* font = FontWithCells(24, 24);
  for (uint32_t n = 0; n < 1000; ++n) LookupGlyph(font, NthCode(n));
  uint32_t n = 0;
  for (auto _ : state) {
    // Cycling through 1000 cached codes moves a cell from the list's tail to its head every time.
    benchmark::DoNotOptimize(LookupGlyph(font, NthCode(n)));
    n = n + 1 == 1000 ? 0 : n + 1;
  }
  FreeGlyphFont(font);
}
BENCHMARK(BM_LookupGlyphHit);

void BM_LookupGlyphMissFreeCell(benchmark::State& state) {
  GlyphFont* font = FontWithCells(1, 1);  // millions of places: every new code takes a free cell
  uint32_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(LookupGlyph(font, NthCode(n)));
    if (++n == kSheetCodes) {
      state.PauseTiming();
      ResetGlyphCache(font);
      n = 0;
      state.ResumeTiming();
    }
  }
  FreeGlyphFont(font);
}
BENCHMARK(BM_LookupGlyphMissFreeCell);

void BM_LookupGlyphEvict(benchmark::State& state) {
  GlyphFont* font = FontWithCells(24, 24);  // 14,449 places for 23,940 codes
  uint32_t n = 0;
  for (; font->cache.FreeCells() > 0; ++n) LookupGlyph(font, NthCode(n));
  for (auto _ : state) {
    benchmark::DoNotOptimize(LookupGlyph(font, NthCode(n)));
    if (++n % 16384 == 0) {
      state.PauseTiming();
      DropPending(font);
      state.ResumeTiming();
    }
  }
  FreeGlyphFont(font);
}
BENCHMARK(BM_LookupGlyphEvict);

}  // namespace

BENCHMARK_MAIN();
