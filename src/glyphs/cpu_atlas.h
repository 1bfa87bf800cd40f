// The CPU copy of a font's atlas, 2048 x 4096 pixels of 4 bytes each, exactly as the font sheet
// stores them: what the atlas textures of every graphics API are filled from. A texture with one
// byte per pixel takes each pixel's fourth byte (its coverage) on the way, so the CPU copy has one
// layout whatever the textures' formats, and no upload ever writes rows longer than the texture's.
//
// Every row remembers the version at which it last changed. An atlas texture remembers the version
// it was last brought up to and asks for the rows changed since: only those are sent, and rows
// written while a texture did not exist yet (or while its upload was skipped) stay owed until sent.
//
// Not thread-safe: writers and uploaders hold the glyph cache lock. Only Version() may be read
// without it, as a cheap "has anything changed?" before taking the lock.
//
// What the graphics code uploads from today, with DrainPendingGlyphs below: 32 MiB held for good,
// and whole atlas rows sent for every new glyph. It switches to sending cells straight from the
// sheet (glyph_cell_updates.h), after which the CPU atlas and the pending list go.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "glyphs/glyph_cache.h"

class GlyphSheet;

// Rows [top, bottom) of the atlas.
struct AtlasRows {
  uint32_t top;
  uint32_t bottom;
  uint32_t Count() const { return bottom - top; }
};

class CpuAtlas {
 public:
  static constexpr uint32_t kBytesPerPixel = 4;
  static constexpr uint32_t kPitch = kAtlasWidth * kBytesPerPixel;
  static constexpr size_t kBytes = size_t{kPitch} * kAtlasHeight;

  CpuAtlas() = default;
  ~CpuAtlas();
  CpuAtlas(const CpuAtlas&) = delete;
  CpuAtlas& operator=(const CpuAtlas&) = delete;

  // Zero-filled, every row owed to every texture; false when the 32 MiB cannot be had.
  bool Allocate() noexcept;
  // Back to zeros; every row changes.
  void Clear() noexcept;

  const uint8_t* Pixels() const { return pixels_; }
  uint8_t* Pixels() { return pixels_; }

  // Writes the glyph the cell holds now at the cell's place.
  void WriteCell(const GlyphSheet& sheet, const GlyphCell& cell) noexcept;

  // The version of the latest change; a texture that holds every row has seen this one. 0 means
  // "nothing yet": a new texture starts there and is owed every row. A read outside the lock may
  // lag behind a change being made; whoever acts on it takes the lock and reads it again.
  uint32_t Version() const { return version_.load(std::memory_order_acquire); }

  // Calls visit(AtlasRows) for the runs of rows changed after `seen`, top to bottom. Runs closer
  // than `joinGap` rows are joined, so scattered glyphs cost a few uploads rather than many.
  template <typename Visit>
  void ForEachChangedRun(uint32_t seen, uint32_t joinGap, Visit visit) const {
    uint32_t row = 0;
    while (row < kAtlasHeight) {
      while (row < kAtlasHeight && rowVersion_[row] <= seen) ++row;
      if (row == kAtlasHeight) return;
      AtlasRows run{row, row};
      uint32_t gap = 0;
      for (; row < kAtlasHeight && gap <= joinGap; ++row) {
        if (rowVersion_[row] > seen) {
          run.bottom = row + 1;
          gap = 0;
        } else {
          ++gap;
        }
      }
      row = run.bottom;
      visit(run);
    }
  }

  // Copies the rows into `destination` (row `rows.top` goes to `destination`), rows `pitch` bytes
  // apart, with 4 bytes per pixel as stored or 1 (the coverage).
  void CopyRows(AtlasRows rows, uint8_t* destination, int32_t pitch, uint32_t bytesPerPixel) const noexcept;

 private:
  void MarkRows(uint32_t top, uint32_t bottom) noexcept;

  uint8_t* pixels_ = nullptr;
  std::atomic<uint32_t> version_{0};
  uint32_t rowVersion_[kAtlasHeight] = {};
};

// Takes the font's pending glyphs and writes each into its CPU atlas. The caller holds the glyph
// cache lock. True when anything was written. (The older way; see above.)
struct GlyphFont;
bool DrainPendingGlyphs(GlyphFont* font) noexcept;
