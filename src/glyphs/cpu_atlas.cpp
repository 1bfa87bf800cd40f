/*
 * Keeps the CPU copy of a font atlas and the versions of its rows. Allocate and Clear zero the
 * pixels, and WriteCell paints a cell's glyph from the sheet. Each of these stamps the affected
 * rows through MarkRows, so ForEachChangedRun can find them for CopyRows, which copies them out as
 * 4-byte pixels or as one coverage byte per pixel. DrainPendingGlyphs feeds WriteCell from the
 * cache's pending list.
 */
#include "glyphs/cpu_atlas.h"

#include <cstdlib>
#include <cstring>

#include "glyphs/glyph_font.h"
#include "glyphs/glyph_sheet.h"

CpuAtlas::~CpuAtlas() { std::free(pixels_); }

bool CpuAtlas::Allocate() noexcept {
  if (pixels_ == nullptr) {
    pixels_ = static_cast<uint8_t*>(std::calloc(kBytes, 1));
    if (pixels_ == nullptr) return false;
    MarkRows(0, kAtlasHeight);  // a texture made now still needs its zeros
  }
  return true;
}

void CpuAtlas::Clear() noexcept {
  if (pixels_ == nullptr) return;
  std::memset(pixels_, 0, kBytes);
  MarkRows(0, kAtlasHeight);
}

void CpuAtlas::MarkRows(uint32_t top, uint32_t bottom) noexcept {
  // Every call takes a fresh version, even when the clamp below leaves no row to stamp.
  const uint32_t version = version_.load(std::memory_order_relaxed) + 1;
  // Rows past the atlas are not stamped: a cell at y = 4080 with height 24 stamps only rows 4080
  // to 4095.
  for (uint32_t row = top; row < bottom && row < kAtlasHeight; ++row) rowVersion_[row] = version;
  // The version is published only after the rows carry it, so Version() never runs ahead of the
  // row stamps.
  version_.store(version, std::memory_order_release);
}

void CpuAtlas::WriteCell(const GlyphSheet& sheet, const GlyphCell& cell) noexcept {
  if (pixels_ == nullptr) return;
  // Read the code once: a drain may write a cell outside the lock while a lookup reassigns it.
  const uint16_t code = cell.code;
  sheet.WriteGlyph(code, pixels_ + size_t{cell.y} * kPitch + size_t{cell.x} * kBytesPerPixel, kPitch,
                   kBytesPerPixel);
  MarkRows(cell.y, cell.y + sheet.CellHeight());
}

void CpuAtlas::CopyRows(AtlasRows rows, uint8_t* destination, int32_t pitch, uint32_t bytesPerPixel) const noexcept {
  // A range ending past the atlas copies nothing at all, not even the rows that fit.
  if (pixels_ == nullptr || destination == nullptr || rows.bottom > kAtlasHeight) return;
  for (uint32_t row = rows.top; row < rows.bottom; ++row) {
    const uint8_t* from = pixels_ + size_t{row} * kPitch;
    uint8_t* to = destination + static_cast<intptr_t>(row - rows.top) * pitch;
    if (bytesPerPixel == kBytesPerPixel) {
      std::memcpy(to, from, kPitch);
    } else if (bytesPerPixel == 1) {
      // Byte 3 of each 4-byte pixel is its coverage; any other pixel size leaves the destination
      // untouched.
      for (uint32_t x = 0; x < kAtlasWidth; ++x) to[x] = from[4 * x + 3];
    }
  }
}

bool DrainPendingGlyphs(GlyphFont* font) noexcept {
  if (font == nullptr || !font->cache.HasPending()) return false;
  PendingGlyph* list = font->cache.TakePending();
  for (PendingGlyph* entry = list; entry != nullptr; entry = entry->next) {
    if (entry->cell != nullptr) font->atlas.WriteCell(font->sheet, *entry->cell);
  }
  // True even when every entry had a null cell, since a non-empty list was taken.
  const bool wrote = list != nullptr;
  FreePendingGlyphs(list);
  return wrote;
}
