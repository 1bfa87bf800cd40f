// Bringing atlas textures up to date with a font's glyph cache, a cell at a time, with no CPU copy
// of the atlas: what changed is collected under the glyph cache lock as snapshots of places, and
// painted from the sheet and sent after the lock is left. Any number of textures (several devices,
// several graphics APIs) each keep their own progress: the cache version they hold.
//
// What a texture's owner keeps, per atlas texture:
//   uint32_t seen = 0;          // the cache version the texture holds; 0: nothing yet
//   GlyphCellUpdates updates;   // its buffer of snapshots, reused from one update to the next
//
// How it brings the texture up to date (per frame, or whenever the texture is about to be used):
//
//   if (font->cache.Version() == seen) return;                  // nothing new; no lock taken
//   {
//     GlyphCacheLockTry held(lock);                             // only tried: busy means later
//     if (!held || !updates.Collect(font->cache, seen)) return; // no memory: later, same version
//   }
//   // Outside the lock from here: the snapshots hold their codes, whatever lookups do meanwhile.
//   bool sent = true;
//   if (seen == 0) {
//     // A new texture (its storage starts undefined) or one whose contents were lost: every row,
//     // band by band through a small buffer; the updates hold every live cell.
//     for (uint32_t top = 0; top < kAtlasHeight; top += kBandRows) {
//       const AtlasBox band{0, top, kAtlasWidth, top + kBandRows};
//       PaintAtlasArea(font->sheet, updates.begin(), updates.Count(), band, buffer, kAtlasWidth * bpp, bpp);
//       sent = sent && Upload(band, buffer);
//     }
//   } else {
//     // A texture that holds an earlier version: only the places changed since, each a box of
//     // neighbouring cells of one atlas row.
//     updates.ForEachRun(font->sheet.CellWidth(), font->sheet.CellHeight(), kMaxRunCells,
//                        [&](AtlasBox box, const GlyphCellSnapshot* cells, size_t count) {
//       PaintAtlasArea(font->sheet, cells, count, box, buffer, box.Width() * bpp, bpp);
//       sent = sent && Upload(box, buffer);
//     });
//   }
//   if (sent) seen = updates.Version();   // a failed upload leaves everything owed for next time
//
// Why the texture ends as a whole copy of the atlas would: a place that changes after the collection
// has a newer version than the one the texture moves to, so the next update sends it again; a place
// a reset emptied comes as a snapshot without a glyph, painted as zeros. The bytes per pixel are the
// texture's (4 as the sheet stores them, or 1: the coverage); nothing here chooses them.
//
// Rows that something else wrote over (a game that uploads into a texture holding the atlas) are
// repainted from a collection from version 0 (every live cell) into a second buffer, painted over
// those rows with PaintAtlasArea; that does not move the texture's version.
//
// Nothing here allocates per glyph: the buffer grows to the largest number of places one update
// has needed (at most the cells the cache ever made: 14,449 at 24-pixel cells, 6 bytes each).
#pragma once
#include <cstddef>
#include <cstdint>

#include "glyphs/glyph_cache.h"

class GlyphSheet;

// An atlas place as collected: its top-left pixel and the glyph it holds, or kNoGlyph when it is
// empty (all zeros in a whole copy). No normalised code is 0.
constexpr uint16_t kNoGlyph = 0;
struct GlyphCellSnapshot {
  uint16_t x;
  uint16_t y;
  uint16_t code;
};

// Pixels [left, right) x [top, bottom) of the atlas.
struct AtlasBox {
  uint32_t left;
  uint32_t top;
  uint32_t right;
  uint32_t bottom;
  uint32_t Width() const { return right - left; }
  uint32_t Height() const { return bottom - top; }
};

class GlyphCellUpdates {
 public:
  GlyphCellUpdates() = default;
  ~GlyphCellUpdates();
  GlyphCellUpdates(const GlyphCellUpdates&) = delete;
  GlyphCellUpdates& operator=(const GlyphCellUpdates&) = delete;
  GlyphCellUpdates(GlyphCellUpdates&& other) noexcept;
  GlyphCellUpdates& operator=(GlyphCellUpdates&& other) noexcept;

  // Under the glyph cache lock: snapshots of every place changed after version `seen` (from 0: of
  // every live cell), replacing what the buffer held, and the version they bring a texture to.
  // False when the buffer cannot grow to hold them: the caller keeps its version and tries again
  // later; nothing is lost.
  bool Collect(const GlyphCache& cache, uint32_t seen) noexcept;
  // The cache version a texture holds once every snapshot is in it.
  uint32_t Version() const { return version_; }

  const GlyphCellSnapshot* begin() const { return cells_; }
  const GlyphCellSnapshot* end() const { return cells_ + count_; }
  size_t Count() const { return count_; }

  // Calls visit(AtlasBox, const GlyphCellSnapshot* cells, size_t count) for runs of snapshots that
  // sit side by side in one atlas row, at most `maxCells` to a run, top to bottom and left to
  // right; the box is exactly the run's cells. Sorts the snapshots by place. A texture update costs
  // per call as well as per byte, and new glyphs are placed side by side, so most go in a few runs.
  template <typename Visit>
  void ForEachRun(uint32_t cellWidth, uint32_t cellHeight, uint32_t maxCells, Visit visit) noexcept {
    SortByPlace();
    if (maxCells == 0) maxCells = 1;
    for (size_t first = 0; first < count_;) {
      size_t end = first + 1;
      while (end < count_ && end - first < maxCells && cells_[end].y == cells_[first].y &&
             cells_[end].x == cells_[end - 1].x + cellWidth) {
        ++end;
      }
      const AtlasBox box{cells_[first].x, cells_[first].y, cells_[end - 1].x + cellWidth, cells_[first].y + cellHeight};
      visit(box, cells_ + first, end - first);
      first = end;
    }
  }

  size_t BytesHeld() const { return capacity_ * sizeof(GlyphCellSnapshot); }

 private:
  bool Reserve(size_t count) noexcept;
  void SortByPlace() noexcept;

  GlyphCellSnapshot* cells_ = nullptr;
  size_t count_ = 0;
  size_t capacity_ = 0;
  uint32_t version_ = 0;
};

// The box of one snapshot's place.
inline AtlasBox CellBoxOf(const GlyphCellSnapshot& cell, uint32_t cellWidth, uint32_t cellHeight) {
  return AtlasBox{cell.x, cell.y, cell.x + cellWidth, cell.y + cellHeight};
}

// Writes the atlas pixels of `area` as a whole copy of the atlas holds them, given every place in
// the area that holds a glyph: the glyphs of the snapshots (clipped to the area) over zeros. The
// destination addresses the area's top-left pixel, rows `pitch` bytes apart, 4 bytes per pixel as
// the sheet stores them or 1 (the coverage). Serves one cell (a locked rectangle of its size), a
// run of cells, or a band of rows of a new texture (with a collection from version 0).
void PaintAtlasArea(const GlyphSheet& sheet, const GlyphCellSnapshot* cells, size_t count, AtlasBox area,
                    uint8_t* destination, int32_t pitch, uint32_t bytesPerPixel) noexcept;
