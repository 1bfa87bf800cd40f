#include "glyphs/glyph_lookup_batch.h"

#include "glyphs/glyph_code.h"

GlyphLookupBatch::GlyphLookupBatch(uint32_t freeCells)
    : freeCells_(freeCells), idOfCode_(65536, kUnseen), idOfNormal_(65536, kNone) {}

void GlyphLookupBatch::Unlink(int32_t id) {
  if (newer_[id] != kNone) older_[newer_[id]] = older_[id];
  else head_ = older_[id];
  if (older_[id] != kNone) newer_[older_[id]] = newer_[id];
  else tail_ = newer_[id];
  newer_[id] = older_[id] = kNone;
}

void GlyphLookupBatch::PushHead(int32_t id) {
  newer_[id] = kNone;
  older_[id] = head_;
  if (head_ != kNone) newer_[head_] = id;
  head_ = id;
  if (tail_ == kNone) tail_ = id;
}

// The same steps as GlyphCache::Lookup, on ids: a hit moves to the head; a miss takes the next
// free cell, or else the least recently used code's cell.
void GlyphLookupBatch::AddFrom(uint32_t code, int32_t id) {
  if (id == kUnseen) {
    const uint16_t normal = NormaliseGlyphCode(code);
    SheetCell inSheet;
    if (!SheetCellOf(normal, &inSheet)) {
      id = kRefused;
    } else if ((id = idOfNormal_[normal]) == kNone) {
      id = static_cast<int32_t>(code_.size());
      code_.push_back(normal);
      newer_.push_back(kNone);
      older_.push_back(kNone);
      cell_.push_back(kNone);
      idOfNormal_[normal] = id;
    }
    idOfCode_[code & 0xFFFF] = id;
  }
  if (id == kRefused || id == head_) return;
  if (cell_[id] != kNone) {
    Unlink(id);
    PushHead(id);
    return;
  }
  int32_t cell;
  if (cellHolder_.size() < freeCells_) {
    cell = static_cast<int32_t>(cellHolder_.size());
    cellHolder_.push_back(id);
  } else {
    const int32_t evicted = tail_;
    if (evicted == kNone) return;  // a cache without cells caches nothing
    cell = cell_[evicted];
    cell_[evicted] = kNone;
    Unlink(evicted);
    cellHolder_[cell] = id;
  }
  cell_[id] = cell;
  PushHead(id);
}

std::vector<uint16_t> GlyphLookupBatch::Replay() const {
  std::vector<uint16_t> lookups;
  lookups.reserve(2 * cellHolder_.size());
  // On the empty cache each of these is a miss on a new code, so each takes the next free cell:
  // the cell the run handed out in that place, queued in the same order.
  for (int32_t id : cellHolder_) lookups.push_back(code_[id]);
  // Hits only: each moves its code to the head, so the last one ends most recent.
  for (int32_t id = tail_; id != kNone; id = newer_[id]) lookups.push_back(code_[id]);
  return lookups;
}
