// The glyph sheet and the atlas uploads with a full-GBK sheet of 24-pixel cells (55 MB, as qxfont
// writes it: white, the glyphs in the coverage), two ways:
//   - today's: the whole file kept, new glyphs drained into the 32 MiB CPU atlas and the changed
//     rows sent whole (2048 pixels each), runs closer than 32 rows joined as the Direct3D 11 and
//     OpenGL atlases join them;
//   - by cells: the sheet kept as coverage, the changed places collected and painted from the
//     sheet, neighbouring cells of one atlas row sent as one box.
// Printed first: the memory the sheet holds, and the bytes (and uploads) a four-byte texture is
// sent for one new glyph and for 100 new glyphs into a full cache whose least recently used cells
// lie anywhere. Then the CPU time of bringing a texture up to date after 100 new glyphs, both ways.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "glyphs/glyph_cell_updates.h"
#include "glyphs/glyph_font.h"
#include "glyphs/glyph_sheet_builder.h"
#include "ratio_reporter.h"

namespace {

constexpr uint32_t kSheetCodes = 126 * 190;
constexpr uint32_t kRowJoinGap = 32;  // what today's atlases join rows over
constexpr uint32_t kMaxRunCells = 85;  // a whole atlas row of 24-pixel cells
uint16_t NthCode(uint32_t n) { return GlyphCodeAtSheetCell(n / 190 % 126, n % 190); }

const std::vector<uint8_t>& SheetFile(bool coloured) {
  static const std::vector<uint8_t> white = BuildGlyphFontFileFromCells(24, 24, [](uint16_t code, uint32_t i, uint32_t j) {
    return 0x00FFFFFFu | (SelfDescribingGlyphPixel(code, i, j) & 0xFF000000u);
  });
  static const std::vector<uint8_t> colours = BuildGlyphFontFileFromCells(24, 24, SelfDescribingGlyphPixel);
  return coloured ? colours : white;
}

// A font whose cache is full, its cells looked up in random order so that the least recently used
// ones lie anywhere in the atlas, and a source of codes it does not hold.
struct FullCache {
  GlyphFont* font;
  std::mt19937 random{7};

  FullCache() : font(CreateGlyphFontFromBytes(SheetFile(false).data(), SheetFile(false).size())) {
    for (uint32_t n = 0; font->cache.FreeCells() > 0; ++n) LookupGlyph(font, NthCode(n));
    // Touched again in random order: the cells are handed out in order, used in any.
    std::vector<uint16_t> cached;
    font->cache.ForEachLiveCell([&](const GlyphCell& cell) { cached.push_back(cell.code); });
    std::shuffle(cached.begin(), cached.end(), random);
    for (uint16_t code : cached) LookupGlyph(font, code);
    DrainPendingGlyphs(font);
  }
  ~FullCache() { FreeGlyphFont(font); }

  void LookUpNew(uint32_t count) {
    for (uint32_t done = 0; done < count;) {
      const uint16_t code = NthCode(random() % kSheetCodes);
      if (font->cache.Find(code) != nullptr) continue;
      LookupGlyph(font, code);
      ++done;
    }
  }
};

struct Sent {
  uint64_t bytes = 0;
  uint32_t uploads = 0;
};

// Today's: the changed rows of the CPU atlas, whole, into the texture.
Sent SendRows(GlyphFont* font, uint32_t& seen, uint8_t* texture) {
  DrainPendingGlyphs(font);
  Sent sent;
  font->atlas.ForEachChangedRun(seen, kRowJoinGap, [&](AtlasRows rows) {
    std::memcpy(texture + size_t{rows.top} * CpuAtlas::kPitch, font->atlas.Pixels() + size_t{rows.top} * CpuAtlas::kPitch,
                size_t{rows.Count()} * CpuAtlas::kPitch);
    sent.bytes += uint64_t{rows.Count()} * CpuAtlas::kPitch;
    ++sent.uploads;
  });
  seen = font->atlas.Version();
  return sent;
}

// By cells: the changed places painted from the sheet into a small buffer, a box at a time.
Sent SendCells(GlyphFont* font, GlyphCellUpdates& updates, uint32_t& seen, std::vector<uint8_t>& buffer,
               uint8_t* texture) {
  updates.Collect(font->cache, seen);
  Sent sent;
  updates.ForEachRun(24, 24, kMaxRunCells, [&](AtlasBox box, const GlyphCellSnapshot* cells, size_t count) {
    const uint32_t pitch = box.Width() * 4;
    PaintAtlasArea(font->sheet, cells, count, box, buffer.data(), static_cast<int32_t>(pitch), 4);
    for (uint32_t row = 0; row < box.Height(); ++row)
      std::memcpy(texture + size_t{box.top + row} * CpuAtlas::kPitch + size_t{box.left} * 4,
                  buffer.data() + size_t{row} * pitch, pitch);
    sent.bytes += uint64_t{pitch} * box.Height();
    ++sent.uploads;
  });
  seen = updates.Version();
  return sent;
}

void PrintFigures() {
  std::printf("Glyph sheet, 24-pixel cells, full GBK (%zu bytes of file):\n", SheetFile(false).size());
  for (bool coloured : {false, true}) {
    GlyphFont* font = CreateGlyphFontFromBytes(SheetFile(coloured).data(), SheetFile(coloured).size());
    const double before = static_cast<double>(SheetFile(coloured).size() + 4) / (1 << 20);
    const double after = static_cast<double>(font->sheet.BytesHeld()) / (1 << 20);
    std::printf("  %-38s held whole today %.1f MiB in one block; kept now %.1f MiB (%.1fx less), largest block %.2f MiB\n",
                coloured ? "coloured sheet (4 bytes per pixel):" : "qxfont's kind (white, coverage only):", before,
                after, before / after, static_cast<double>(font->sheet.LargestBlock()) / (1 << 20));
    FreeGlyphFont(font);
  }

  FullCache cache;
  std::vector<uint8_t> rowsTexture(CpuAtlas::kBytes), cellsTexture(CpuAtlas::kBytes);
  std::vector<uint8_t> buffer(size_t{kMaxRunCells} * 24 * 24 * 4);
  GlyphCellUpdates updates;
  uint32_t rowsSeen = cache.font->atlas.Version();
  uint32_t cellsSeen = cache.font->cache.Version();
  std::printf("Bytes sent to a four-byte atlas texture (uploads in brackets), today's rows / cells:\n");
  for (uint32_t glyphs : {1u, 100u}) {
    cache.LookUpNew(glyphs);
    const Sent rows = SendRows(cache.font, rowsSeen, rowsTexture.data());
    const Sent cells = SendCells(cache.font, updates, cellsSeen, buffer, cellsTexture.data());
    std::printf("  %3u new glyph%s into a full cache: %llu (%u) / %llu (%u): %.0fx fewer bytes\n", glyphs,
                glyphs == 1 ? " " : "s", static_cast<unsigned long long>(rows.bytes), rows.uploads,
                static_cast<unsigned long long>(cells.bytes), cells.uploads,
                static_cast<double>(rows.bytes) / static_cast<double>(cells.bytes));
  }
  std::printf("  (the CPU atlas the rows come from: %.0f MiB, held for good)\n\n",
              static_cast<double>(CpuAtlas::kBytes) / (1 << 20));
}

// CPU time of 100 new glyphs into a full cache and one texture brought up to date (the lookups
// are the same both ways).
void BM_HundredGlyphsRows(benchmark::State& state) {
  FullCache cache;
  std::vector<uint8_t> texture(CpuAtlas::kBytes);
  uint32_t seen = cache.font->atlas.Version();
  for (auto _ : state) {
    cache.LookUpNew(100);
    benchmark::DoNotOptimize(SendRows(cache.font, seen, texture.data()));
  }
}
BENCHMARK(BM_HundredGlyphsRows)->Unit(benchmark::kMicrosecond);

void BM_HundredGlyphsCells(benchmark::State& state) {
  FullCache cache;
  std::vector<uint8_t> texture(CpuAtlas::kBytes);
  std::vector<uint8_t> buffer(size_t{kMaxRunCells} * 24 * 24 * 4);
  GlyphCellUpdates updates;
  uint32_t seen = cache.font->cache.Version();
  for (auto _ : state) {
    cache.LookUpNew(100);
    benchmark::DoNotOptimize(SendCells(cache.font, updates, seen, buffer, texture.data()));
  }
}
BENCHMARK(BM_HundredGlyphsCells)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  PrintFigures();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nrows / cells (CPU time), 100 new glyphs into a full cache, one texture:\n");
  reporter.PrintRatio("BM_HundredGlyphsRows", "BM_HundredGlyphsCells");
  return 0;
}
