// A debug walk over one cache, for tests that hammer the cache from several threads and then check
// that nothing was torn. Not used by the module itself.
#include <set>
#include <utility>

#include "glyphs/glyph_cache.h"

namespace {

// Records the reason when a string is given and returns false, so each check can return Fail(...)
// directly.
bool Fail(std::string* why, const std::string& reason) {
  if (why != nullptr) *why = reason;
  return false;
}

}  // namespace

bool GlyphCache::CheckInvariants(std::string* why) const {
  // Index 0 is never handed out, so freeCells_ counts down from cellCount_ - 1 and must stay below
  // cellCount_.
  if (cellCount_ == 0 || freeCells_ >= cellCount_) return Fail(why, "freeCells out of range");

  // The list: linked both ways, no cycle, every live cell filed under its own code.
  std::set<const GlyphCell*> live;
  std::set<std::pair<uint16_t, uint16_t>> places;
  const GlyphCell* newer = nullptr;
  for (const GlyphCell* cell = head_; cell != nullptr; cell = cell->older) {
    if (!live.insert(cell).second) return Fail(why, "cycle in the LRU list");
    if (cell->newer != newer) return Fail(why, "newer link does not match the walk");
    if (cells_[cell->code] != cell) return Fail(why, "live cell not filed under its code");
    if (!places.insert({cell->x, cell->y}).second) return Fail(why, "two live cells share an atlas place");
    const uint32_t column = cell->x / cellWidth_;
    const uint32_t row = cell->y / cellHeight_;
    // Recovers the atlas index from the pixel place: with 16 x 16 cells (128 columns), x = 32 and
    // y = 48 give column 2, row 3, index 386.
    const uint32_t index = row * columns_ + column;
    if (cell->x % cellWidth_ != 0 || cell->y % cellHeight_ != 0 || column >= columns_)
      return Fail(why, "cell not on the atlas grid");
    // Indices are handed out from cellCount_ - 1 downward, and freeCells_ is decremented after
    // each one is placed, so every live index lies above freeCells_.
    if (index <= freeCells_) return Fail(why, "live cell at an index not yet handed out");
    newer = cell;
  }
  if (tail_ != newer) return Fail(why, "lruTail is not the end of the list");
  // Live plus free cells cover every index except 0: with cellCount_ 10 and freeCells_ 6, exactly
  // three cells must be live.
  if (live.size() + freeCells_ != cellCount_ - 1) return Fail(why, "live cells and freeCells disagree");

  size_t filed = 0;
  // Together with the filed-under-its-code check above, an equal count means the table holds
  // exactly the live cells.
  for (const GlyphCell* cell : cells_) filed += cell != nullptr;
  if (filed != live.size()) return Fail(why, "cells table holds cells that are not in the list");

  std::set<const GlyphCell*> pending;
  // Pending entries must name live, distinct cells that carry the queued mark.
  for (const PendingGlyph* entry = pending_.load(); entry != nullptr; entry = entry->next) {
    if (live.count(entry->cell) == 0) return Fail(why, "pending entry names a cell that is not live");
    if (!pending.insert(entry->cell).second) return Fail(why, "a cell is queued twice");
    if (!entry->cell->queued) return Fail(why, "pending cell not marked queued");
  }
  // And the converse: no cell carries the queued mark without a pending entry.
  for (const GlyphCell* cell : created_) {
    if (cell->queued && pending.count(cell) == 0) return Fail(why, "cell marked queued but not pending");
  }

  // The changes: latest first, every cell that ever held a code once, the live ones among them.
  std::set<const GlyphCell*> changed;
  const uint32_t version = version_.load();
  // Versions may repeat, since Reset stamps many cells with one version, but they must never rise
  // down the list or exceed the cache's version.
  uint32_t newerVersion = version;
  const GlyphCell* newerChange = nullptr;
  for (const GlyphCell* cell = latestChange_; cell != nullptr; cell = cell->olderChange) {
    if (!changed.insert(cell).second) return Fail(why, "cycle in the changes");
    if (cell->newerChange != newerChange) return Fail(why, "newer change link does not match the walk");
    if (cell->version == 0 || cell->version > newerVersion) return Fail(why, "changes out of version order");
    newerVersion = cell->version;
    newerChange = cell;
  }
  // A cell has a non-zero version exactly when it is in the change list.
  for (const GlyphCell* cell : created_) {
    if ((cell->version != 0) != (changed.count(cell) != 0)) return Fail(why, "a changed cell is not in the changes");
  }
  // Placing a code always stamps the cell, so a live cell with version 0 was never recorded as
  // changed.
  for (const GlyphCell* cell : live) {
    if (cell->version == 0) return Fail(why, "a live cell has no version");
  }
  // The reason is cleared on success, so a reused string never carries a stale failure.
  if (why != nullptr) why->clear();
  return true;
}
