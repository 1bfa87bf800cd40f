// The least-recently-used glyph cache of one font: it places the characters in use into the cells
// of a 2048 x 4096 atlas, and tells the writers of the atlas textures which places changed.
//
// Every change of a place (a code placed or given another place's cell, or the place emptied by a
// reset) stamps the cell with a new version, and the cache's version is the latest one. A texture
// remembers the version it holds and is brought up to date with the places changed since
// (GlyphCellUpdates, glyph_cell_updates.h). The pending list beside it is the older way to the
// same end, still fed for the graphics code that drains it into the CPU atlas (cpu_atlas.h).
//
// Nothing here takes a lock: the caller holds the glyph cache lock around Lookup, TakePending,
// Reset and the collection of changes (and around the inspection calls while other threads may use
// the cache); only Version() may be read without it. Cells are never freed while the cache exists:
// handlers keep cell pointers past the lock, and a cell never moves.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kAtlasWidth = 2048;
constexpr uint32_t kAtlasHeight = 4096;

// An atlas place: the pixel position of a cell's top-left corner and its texture coordinates.
// Copied out of a cell under the lock, so that a reader never sees a place that another thread
// reassigned in between.
struct GlyphCoords {
  uint16_t x;
  uint16_t y;
  float texLeft;
  float texTop;
  float texRight;
  float texBottom;
};

// One atlas cell. Its place is fixed for life; only the code it holds, its place in the
// least-recently-used list and its version change.
struct GlyphCell : GlyphCoords {
  uint16_t code;
  GlyphCell* newer;  // toward the most recently used; null at the head
  GlyphCell* older;  // toward the least recently used; null at the tail
  // The version at which the place last changed; 0 while it never held a code. The cells that have
  // one are linked in order of it, the latest first.
  uint32_t version;
  GlyphCell* newerChange;
  GlyphCell* olderChange;
  // In the pending list now. A cell is queued at most once until a writer takes the list, so the
  // list never holds more entries than there are cells, even when nothing drains it.
  bool queued;
};

// A cell whose pixels still have to be written into the atlases. The list runs newest first and
// names a cell once; a writer writes whatever code the cell holds when it gets there.
// What the graphics code drains into the CPU atlas today, and switches away from to the versions.
struct PendingGlyph {
  const GlyphCell* cell;
  PendingGlyph* next;
};

// Deletes a list that TakePending handed out.
void FreePendingGlyphs(PendingGlyph* list) noexcept;

GlyphCoords CoordsOfCell(const GlyphCell& cell) noexcept;

class GlyphCache {
 public:
  // Cells of the sheet's cell size, laid out in whole cells over the atlas.
  GlyphCache(uint32_t cellWidth, uint32_t cellHeight) noexcept;
  ~GlyphCache();
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  // The cell that now holds `code` (normalised first), most recently used from now on; a newly
  // placed or reassigned cell gets a new version and is queued. Null for a code outside the sheet
  // or when memory runs out (nothing has changed then).
  const GlyphCell* Lookup(uint32_t code) noexcept;

  // The version of the latest change. The one call that needs no lock: a cheap "anything new since
  // the version I hold?". A read may lag behind a change being made; whoever acts on it collects
  // the changes under the lock. It starts at 1, so a texture that holds nothing yet (version 0) is
  // always owed something: everything.
  uint32_t Version() const noexcept { return version_.load(std::memory_order_acquire); }
  // Calls visit(const GlyphCell&) for every place changed after version `seen`, latest first. A
  // cell the cache does not hold (Holds false) is a place a reset emptied.
  template <typename Visit>
  void ForEachChangeSince(uint32_t seen, Visit visit) const {
    for (const GlyphCell* cell = latestChange_; cell != nullptr && cell->version > seen; cell = cell->olderChange)
      visit(*cell);
  }
  bool Holds(const GlyphCell& cell) const noexcept { return cells_[cell.code] == &cell; }

  // Detaches the whole pending list (newest first) and clears its cells' queued marks. The caller
  // writes the cells (outside the lock if it likes) and frees the list. Every writer takes it so.
  // The older way of the graphics code, kept until it has switched to the versions.
  PendingGlyph* TakePending() noexcept;
  // A peek that needs no lock: a drainer skips an empty list without taking the lock.
  bool HasPending() const noexcept { return pending_.load(std::memory_order_acquire) != nullptr; }

  // Empties the cache as after creation: all cells free, nothing pending, every place that ever
  // held a code changed (to empty). Cells are kept (never freed) and handed out again at their own
  // places, so no two live cells ever share a place.
  void Reset() noexcept;

  // Geometry.
  uint32_t CellWidth() const { return cellWidth_; }
  uint32_t CellHeight() const { return cellHeight_; }
  uint32_t Columns() const { return columns_; }
  uint32_t CellCount() const { return cellCount_; }  // whole cells; index 0 is never handed out

  // Inspection, for the atlas writers and for tests; under the lock when other threads run.
  uint32_t FreeCells() const { return freeCells_; }  // never handed out; also the next index
  const GlyphCell* Find(uint16_t normalisedCode) const { return cells_[normalisedCode]; }
  const GlyphCell* MostRecent() const { return head_; }
  const GlyphCell* LeastRecent() const { return tail_; }
  const PendingGlyph* PeekPending() const { return pending_.load(std::memory_order_acquire); }
  // Every cell that holds a code now, most recent first.
  template <typename Visit>
  void ForEachLiveCell(Visit visit) const {
    for (const GlyphCell* cell = head_; cell != nullptr; cell = cell->older) visit(*cell);
  }

  // Debug walk: the list is well linked, list and table agree, no two live cells share a place,
  // the live places are exactly the handed-out indices, pending entries name live cells once, the
  // changes run latest first and hold every cell that ever held a code.
  bool CheckInvariants(std::string* why) const;

 private:
  friend class GlyphCacheProbe;  // tests that break a cache on purpose to prove the walk above

  GlyphCell* TakeFreeCell() noexcept;
  void PlaceCell(GlyphCell* cell, uint32_t index) const noexcept;
  void PushHead(GlyphCell* cell) noexcept;
  void Unlink(GlyphCell* cell) noexcept;
  void MarkChanged(GlyphCell* cell, uint32_t version) noexcept;

  uint32_t cellWidth_;
  uint32_t cellHeight_;
  uint32_t columns_;
  // The index is kept 32 bits wide: cells below 12 x 12 give more than 65,535 places, and a 16-bit
  // index would fold the extra ones onto places already in use.
  uint32_t cellCount_;
  uint32_t freeCells_;
  GlyphCell* head_ = nullptr;
  GlyphCell* tail_ = nullptr;
  // Written under the lock, after the change it counts; read by anyone.
  std::atomic<uint32_t> version_{1};
  GlyphCell* latestChange_ = nullptr;
  // Drainers peek at it outside the lock to skip an empty list; they detach it under the lock.
  std::atomic<PendingGlyph*> pending_{nullptr};
  GlyphCell* cells_[65536] = {};  // indexed by normalised code
  // Every cell ever created, in creation order, so created_[i] sits at index cellCount_ - 1 - i.
  // After a reset the cells are handed out again in this order instead of being freed.
  std::vector<GlyphCell*> created_;
};
