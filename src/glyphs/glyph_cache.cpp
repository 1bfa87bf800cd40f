// A lookup is constant-time: the code indexes the cells table directly, and a move to the head, an
// eviction or a move to the front of the changes touches at most four links each.
#include "glyphs/glyph_cache.h"

#include <new>

#include "glyphs/glyph_code.h"

void FreePendingGlyphs(PendingGlyph* list) noexcept {
  while (list != nullptr) {
    PendingGlyph* next = list->next;
    delete list;
    list = next;
  }
}

GlyphCoords CoordsOfCell(const GlyphCell& cell) noexcept { return cell; }

GlyphCache::GlyphCache(uint32_t cellWidth, uint32_t cellHeight) noexcept
    : cellWidth_(cellWidth),
      cellHeight_(cellHeight),
      columns_(cellWidth != 0 ? kAtlasWidth / cellWidth : 0),
      cellCount_(cellHeight != 0 ? columns_ * (kAtlasHeight / cellHeight) : 0),
      freeCells_(cellCount_ != 0 ? cellCount_ - 1 : 0) {}

GlyphCache::~GlyphCache() {
  FreePendingGlyphs(pending_.exchange(nullptr));
  for (GlyphCell* cell : created_) delete cell;
}

void GlyphCache::PushHead(GlyphCell* cell) noexcept {
  cell->newer = nullptr;
  cell->older = head_;
  if (head_ != nullptr) head_->newer = cell;
  head_ = cell;
  if (tail_ == nullptr) tail_ = cell;
}

void GlyphCache::Unlink(GlyphCell* cell) noexcept {
  if (cell->newer != nullptr) cell->newer->older = cell->older;
  else head_ = cell->older;
  if (cell->older != nullptr) cell->older->newer = cell->newer;
  else tail_ = cell->newer;
  cell->newer = cell->older = nullptr;
}

void GlyphCache::PlaceCell(GlyphCell* cell, uint32_t index) const noexcept {
  cell->x = static_cast<uint16_t>(index % columns_ * cellWidth_);
  cell->y = static_cast<uint16_t>(index / columns_ * cellHeight_);
  cell->texLeft = static_cast<float>(cell->x) / static_cast<float>(kAtlasWidth);
  cell->texTop = static_cast<float>(cell->y) / static_cast<float>(kAtlasHeight);
  cell->texRight = static_cast<float>(cell->x + cellWidth_) / static_cast<float>(kAtlasWidth);
  cell->texBottom = static_cast<float>(cell->y + cellHeight_) / static_cast<float>(kAtlasHeight);
}

// The cell for atlas index freeCells_: one kept from before a reset (it already sits there), or a
// new one. Null when memory runs out; nothing has changed then.
GlyphCell* GlyphCache::TakeFreeCell() noexcept {
  const size_t handedOut = cellCount_ - 1 - freeCells_;
  if (handedOut < created_.size()) return created_[handedOut];
  GlyphCell* cell = new (std::nothrow) GlyphCell();
  if (cell == nullptr) return nullptr;
  try {
    created_.push_back(cell);
  } catch (...) {
    delete cell;
    return nullptr;
  }
  PlaceCell(cell, freeCells_);
  return cell;
}

// Versions only grow, so moving the changed cell to the front keeps the changes latest first.
void GlyphCache::MarkChanged(GlyphCell* cell, uint32_t version) noexcept {
  if (cell->version != 0) {
    if (cell->newerChange != nullptr) cell->newerChange->olderChange = cell->olderChange;
    else latestChange_ = cell->olderChange;
    if (cell->olderChange != nullptr) cell->olderChange->newerChange = cell->newerChange;
  }
  cell->version = version;
  cell->newerChange = nullptr;
  cell->olderChange = latestChange_;
  if (latestChange_ != nullptr) latestChange_->newerChange = cell;
  latestChange_ = cell;
}

const GlyphCell* GlyphCache::Lookup(uint32_t code) noexcept {
  if (cellCount_ == 0) return nullptr;
  const uint16_t normal = NormaliseGlyphCode(code);
  SheetCell inSheet;
  if (!SheetCellOf(normal, &inSheet)) return nullptr;  // lead or trail 0xFF: past the sheet

  GlyphCell* cell = cells_[normal];
  if (cell != nullptr) {
    if (cell != head_) {
      Unlink(cell);
      PushHead(cell);
    }
    return cell;
  }

  // A miss takes a free cell, or else the least recently used one.
  const bool free = freeCells_ > 0;
  cell = free ? TakeFreeCell() : tail_;
  if (cell == nullptr) return nullptr;
  // The queue entry is made before anything changes: a cell given its code without one would stay
  // unwritten by the drains until a later miss reassigned it. A cell still waiting in the list is
  // written with the code it holds then, so it needs no second entry.
  PendingGlyph* entry = nullptr;
  if (!cell->queued) {
    entry = new (std::nothrow) PendingGlyph{cell, pending_.load(std::memory_order_relaxed)};
    if (entry == nullptr) return nullptr;
  }

  if (free) {
    --freeCells_;
  } else {
    if (cells_[cell->code] == cell) cells_[cell->code] = nullptr;
    Unlink(cell);
  }
  PushHead(cell);
  cell->code = normal;
  cells_[normal] = cell;

  const uint32_t version = version_.load(std::memory_order_relaxed) + 1;
  MarkChanged(cell, version);
  version_.store(version, std::memory_order_release);

  if (entry != nullptr) {
    pending_.store(entry, std::memory_order_release);
    cell->queued = true;
  }
  return cell;
}

PendingGlyph* GlyphCache::TakePending() noexcept {
  PendingGlyph* list = pending_.exchange(nullptr);
  for (PendingGlyph* entry = list; entry != nullptr; entry = entry->next) {
    if (entry->cell != nullptr) const_cast<GlyphCell*>(entry->cell)->queued = false;
  }
  return list;
}

void GlyphCache::Reset() noexcept {
  freeCells_ = cellCount_ != 0 ? cellCount_ - 1 : 0;
  for (GlyphCell*& entry : cells_) entry = nullptr;
  // The cells leave the list but stay allocated: a drain that detached its list before the reset
  // may still be writing them, and they are handed out again at their own places. Each place that
  // held a code is now empty: one version for all of them.
  const uint32_t version = version_.load(std::memory_order_relaxed) + 1;
  for (GlyphCell* cell : created_) {
    cell->newer = cell->older = nullptr;
    cell->queued = false;
    if (cell->version != 0) MarkChanged(cell, version);  // one that never held a code is empty already
  }
  head_ = tail_ = nullptr;
  FreePendingGlyphs(pending_.exchange(nullptr));
  version_.store(version, std::memory_order_release);
}
