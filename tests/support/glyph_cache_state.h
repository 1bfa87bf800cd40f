// What can be seen of a glyph cache, as text, so two caches can be compared whole: the live cells
// most recent first, the pending list newest first, and the free count. A cell reads "code@x,y".
#pragma once
#include <string>
#include <vector>

#include "glyphs/glyph_cache.h"

struct GlyphCacheState {
  std::vector<std::string> live;
  std::vector<std::string> pending;
  uint32_t freeCells = 0;

  bool operator==(const GlyphCacheState& other) const {
    return live == other.live && pending == other.pending && freeCells == other.freeCells;
  }
};

inline std::string DescribeGlyphCell(const GlyphCell& cell) {
  return std::to_string(cell.code) + "@" + std::to_string(cell.x) + "," + std::to_string(cell.y);
}

inline GlyphCacheState StateOfGlyphCache(const GlyphCache& cache) {
  GlyphCacheState state;
  cache.ForEachLiveCell([&](const GlyphCell& cell) { state.live.push_back(DescribeGlyphCell(cell)); });
  for (const PendingGlyph* entry = cache.PeekPending(); entry != nullptr; entry = entry->next)
    state.pending.push_back(DescribeGlyphCell(*entry->cell));
  state.freeCells = cache.FreeCells();
  return state;
}
