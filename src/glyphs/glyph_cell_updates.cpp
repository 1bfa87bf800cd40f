/*
 * Collects, for one texture, the atlas places a glyph cache changed after the version that texture
 * holds, as snapshots of place and code. It also paints any rectangle of the atlas from those
 * snapshots, straight from the glyph sheet. Collect walks the cache's changes twice, counting
 * first and then filling a buffer grown by Reserve, and records the cache version it reached.
 * SortByPlace puts the snapshots in row order, and PaintAtlasArea zeroes the area and writes the
 * clipped part of each glyph. Collect reads the cache, so it runs under the glyph cache lock.
 */
#include "glyphs/glyph_cell_updates.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "glyphs/glyph_sheet.h"

GlyphCellUpdates::~GlyphCellUpdates() { std::free(cells_); }

GlyphCellUpdates::GlyphCellUpdates(GlyphCellUpdates&& other) noexcept
    : cells_(other.cells_), count_(other.count_), capacity_(other.capacity_), version_(other.version_) {
  // The source is left empty, so its destructor frees nothing and it can be reused.
  other.cells_ = nullptr;
  other.count_ = other.capacity_ = 0;
  other.version_ = 0;
}

GlyphCellUpdates& GlyphCellUpdates::operator=(GlyphCellUpdates&& other) noexcept {
  if (this != &other) {
    std::free(cells_);
    cells_ = other.cells_;
    count_ = other.count_;
    capacity_ = other.capacity_;
    version_ = other.version_;
    other.cells_ = nullptr;
    other.count_ = other.capacity_ = 0;
    other.version_ = 0;
  }
  return *this;
}

// Grows at least twofold, so a texture that falls behind step by step reallocates only a few times.
bool GlyphCellUpdates::Reserve(size_t count) noexcept {
  if (count <= capacity_) return true;
  // Example: capacity 64 with 65 needed grows to 128; capacity 0 with 3 needed grows to the floor
  // of 64.
  size_t capacity = capacity_ * 2 > count ? capacity_ * 2 : count;
  if (capacity < 64) capacity = 64;
  auto* grown = static_cast<GlyphCellSnapshot*>(std::realloc(cells_, capacity * sizeof *cells_));
  if (grown == nullptr) return false;
  cells_ = grown;
  capacity_ = capacity;
  return true;
}

bool GlyphCellUpdates::Collect(const GlyphCache& cache, uint32_t seen) noexcept {
  // From 0 the texture holds nothing, so places that are empty now need no snapshot: the painting
  // of a new texture writes zeros wherever no glyph is.
  size_t count = 0;
  // From version 0 only places that hold a code are counted, matching the filter of the fill pass
  // below.
  cache.ForEachChangeSince(seen, [&](const GlyphCell& cell) { count += seen != 0 || cache.Holds(cell); });
  // Emptied before reserving, so a failed Reserve leaves no snapshots and keeps the old version.
  count_ = 0;
  if (!Reserve(count)) return false;
  cache.ForEachChangeSince(seen, [&](const GlyphCell& cell) {
    const bool live = cache.Holds(cell);
    // An emptied place is sent as kNoGlyph, so the painter leaves zeros there.
    if (live || seen != 0) cells_[count_++] = GlyphCellSnapshot{cell.x, cell.y, live ? cell.code : kNoGlyph};
  });
  // Taken after the walk under the same lock, so the texture claims no change it did not collect.
  version_ = cache.Version();
  return true;
}

void GlyphCellUpdates::SortByPlace() noexcept {
  std::sort(cells_, cells_ + count_, [](const GlyphCellSnapshot& a, const GlyphCellSnapshot& b) {
    // Orders snapshots by row, then column.
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
}

void PaintAtlasArea(const GlyphSheet& sheet, const GlyphCellSnapshot* cells, size_t count, AtlasBox area,
                    uint8_t* destination, int32_t pitch, uint32_t bytesPerPixel) noexcept {
  if (destination == nullptr || (bytesPerPixel != 1 && bytesPerPixel != 4)) return;
  if (area.right <= area.left || area.bottom <= area.top) return;
  // The whole area is zeroed first, so emptied places and the gaps between cells read as zero.
  for (uint32_t row = 0; row < area.Height(); ++row)
    std::memset(destination + static_cast<intptr_t>(row) * pitch, 0, size_t{area.Width()} * bytesPerPixel);
  const uint32_t cellWidth = sheet.CellWidth();
  const uint32_t cellHeight = sheet.CellHeight();
  for (size_t i = 0; i < count; ++i) {
    const GlyphCellSnapshot& cell = cells[i];
    if (cell.code == kNoGlyph) continue;
    // Clips the cell to the area: a 16-wide cell at x = 100 against left 108 gives columns 108 to
    // 116, which is part column 8 with width 8.
    const uint32_t left = std::max<uint32_t>(cell.x, area.left);
    const uint32_t top = std::max<uint32_t>(cell.y, area.top);
    const uint32_t right = std::min<uint32_t>(cell.x + cellWidth, area.right);
    const uint32_t bottom = std::min<uint32_t>(cell.y + cellHeight, area.bottom);
    if (left >= right || top >= bottom) continue;
    // The destination is offset relative to the area's top-left corner, not to the atlas.
    uint8_t* at = destination + static_cast<intptr_t>(top - area.top) * pitch + size_t{left - area.left} * bytesPerPixel;
    sheet.WriteGlyphPart(cell.code, GlyphSheet::GlyphPart{top - cell.y, bottom - top, left - cell.x, right - left}, at,
                         pitch, bytesPerPixel);
  }
}
