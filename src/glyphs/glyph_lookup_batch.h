// A long run of glyph lookups, gathered first and then made on the cache as a few real lookups:
// the cache ends exactly as if every code had been looked up in turn (each code in the same cell,
// the same least-recently-used order, the same pending list), but the cache itself sees at most
// two lookups per cell, however long the run.
//
// Gathering follows the run through a model of the cache's cells: integers only, one step per
// code, no lock and no allocation past the first sight of a code. Following every step is what
// keeps the cells exact once the run holds more distinct codes than the cache has cells: which
// cell a code ends in depends on every eviction before it.
//
// Only for a cache that holds nothing yet (its MostRecent() is null).
#pragma once
#include <cstdint>
#include <vector>

class GlyphLookupBatch {
 public:
  // For an empty cache with `freeCells` cells to hand out (its FreeCells()).
  explicit GlyphLookupBatch(uint32_t freeCells);

  // One lookup of the run, with a code as GlyphCache::Lookup takes it; a code the cache refuses
  // changes nothing, as there. May throw std::bad_alloc.
  void Add(uint32_t code) {
    // The common case inline: the code just looked up again (a run of dots, a doubled character).
    const int32_t id = idOfCode_[code & 0xFFFF];
    if (id == head_ && id >= 0) return;
    AddFrom(code, id);
  }

  // The lookups that bring the empty cache to the end state of the run, in order: every cell's
  // final code in the order the cells were handed out, then every cached code again from the least
  // to the most recently used. May throw std::bad_alloc.
  std::vector<uint16_t> Replay() const;

  // Distinct codes seen, and cells handed out, so far.
  uint32_t DistinctCodes() const { return static_cast<uint32_t>(code_.size()); }
  uint32_t HandedOut() const { return static_cast<uint32_t>(cellHolder_.size()); }

 private:
  static constexpr int32_t kNone = -1;
  static constexpr int32_t kUnseen = -2;   // a code not met yet
  static constexpr int32_t kRefused = -3;  // a code the cache takes no cell for

  void AddFrom(uint32_t code, int32_t id);
  void Unlink(int32_t id);
  void PushHead(int32_t id);

  uint32_t freeCells_;
  // Normalised codes get small ids in order of first sight; per id: the normalised code, the
  // neighbours in the recency list, and the cell (in hand-out order) it holds, or kNone. Codes as
  // given (16 bits, as the cache reads them) map to their normalised code's id, or kUnseen or
  // kRefused.
  std::vector<int32_t> idOfCode_;
  std::vector<int32_t> idOfNormal_;
  std::vector<uint16_t> code_;
  std::vector<int32_t> newer_;
  std::vector<int32_t> older_;
  std::vector<int32_t> cell_;
  // Per cell in hand-out order: the id it holds now.
  std::vector<int32_t> cellHolder_;
  int32_t head_ = kNone;  // most recently used
  int32_t tail_ = kNone;  // least recently used
};
