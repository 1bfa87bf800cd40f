// An atlas texture kept the way a graphics backend keeps one, with the texture stood in for by
// bytes: its own version and buffer of cell updates, filled band by band when new, then sent
// changed cells (one upload per cell, or boxes of neighbouring cells). For tests that compare it
// with a whole copy of the CPU atlas.
#pragma once
#include <algorithm>
#include <cstring>
#include <vector>

#include "glyphs/glyph_cell_updates.h"
#include "glyphs/glyph_font.h"

struct AtlasTextureModel {
  enum class Way { kCells, kRuns };

  AtlasTextureModel(uint32_t bpp, Way how)
      : bytesPerPixel(bpp), way(how), pixels(size_t{kAtlasWidth} * kAtlasHeight * bpp, 0xCD) {}
  uint32_t bytesPerPixel;
  Way way;
  std::vector<uint8_t> pixels;  // a new texture's storage is undefined: 0xCD shows any byte not written
  uint32_t seen = 0;
  GlyphCellUpdates updates;

  uint32_t Pitch() const { return kAtlasWidth * bytesPerPixel; }
  uint8_t* At(uint32_t x, uint32_t y) { return pixels.data() + size_t{y} * Pitch() + size_t{x} * bytesPerPixel; }
  // As if the texture were made anew.
  void Recreate() {
    std::fill(pixels.begin(), pixels.end(), 0xCD);
    seen = 0;
  }

  // Through a small buffer, as an upload would go: the buffer's rows copied into the texture.
  void Upload(AtlasBox box, const uint8_t* buffer, uint32_t pitch) {
    for (uint32_t row = 0; row < box.Height(); ++row)
      std::memcpy(At(box.left, box.top + row), buffer + size_t{row} * pitch, size_t{box.Width()} * bytesPerPixel);
  }

  // Brings the texture up to date. collect(updates, seen) collects the changes (under the lock
  // where other threads run) and may let the cache change before the painting starts, as other
  // threads do once the lock is left. False when it collected nothing (the lock was busy).
  template <typename Collect>
  bool Update(const GlyphFont& font, Collect collect) {
    if (font.cache.Version() == seen || !collect(updates, seen)) return false;
    const uint32_t cellWidth = font.sheet.CellWidth();
    const uint32_t cellHeight = font.sheet.CellHeight();
    std::vector<uint8_t> buffer;
    if (seen == 0) {
      // Bands that do not line up with the cells: glyphs are cut across band edges.
      constexpr uint32_t kBandRows = 100;
      buffer.resize(size_t{kBandRows} * Pitch());
      for (uint32_t top = 0; top < kAtlasHeight; top += kBandRows) {
        const AtlasBox band{0, top, kAtlasWidth, std::min(top + kBandRows, kAtlasHeight)};
        PaintAtlasArea(font.sheet, updates.begin(), updates.Count(), band, buffer.data(), Pitch(), bytesPerPixel);
        Upload(band, buffer.data(), Pitch());
      }
    } else if (way == Way::kRuns) {
      buffer.resize(size_t{32} * cellWidth * cellHeight * bytesPerPixel);
      updates.ForEachRun(cellWidth, cellHeight, 32, [&](AtlasBox box, const GlyphCellSnapshot* cells, size_t count) {
        const uint32_t pitch = box.Width() * bytesPerPixel;
        PaintAtlasArea(font.sheet, cells, count, box, buffer.data(), static_cast<int32_t>(pitch), bytesPerPixel);
        Upload(box, buffer.data(), pitch);
      });
    } else {
      for (const GlyphCellSnapshot& cell : updates) {  // straight into a locked rectangle of the cell
        PaintAtlasArea(font.sheet, &cell, 1, CellBoxOf(cell, cellWidth, cellHeight), At(cell.x, cell.y),
                       static_cast<int32_t>(Pitch()), bytesPerPixel);
      }
    }
    seen = updates.Version();
    return true;
  }

  // Whether the texture holds a whole copy of the CPU atlas, in its own form. Drains the font's
  // pending glyphs into the CPU atlas first: the caller holds the lock where other threads run.
  bool HoldsWholeCopyOfCpuAtlas(GlyphFont& font) const {
    DrainPendingGlyphs(&font);
    if (bytesPerPixel == 4) return std::memcmp(pixels.data(), font.atlas.Pixels(), CpuAtlas::kBytes) == 0;
    std::vector<uint8_t> coverage(size_t{kAtlasWidth} * kAtlasHeight);
    font.atlas.CopyRows(AtlasRows{0, kAtlasHeight}, coverage.data(), kAtlasWidth, 1);
    return pixels == coverage;
  }
};
