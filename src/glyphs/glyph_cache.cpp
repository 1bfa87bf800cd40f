// The least-recently-used glyph cache. A lookup is constant-time: the code indexes the cells table
// directly and a move to the head or an eviction touches at most four links.
#include <cstring>
#include <new>

#include "glyphs/glyph_font.h"

namespace {

void PushHead(GlyphFont& font, GlyphCell* cell) {
  cell->newer = nullptr;
  cell->older = font.lruHead;
  if (font.lruHead != nullptr) font.lruHead->newer = cell;
  font.lruHead = cell;
  if (font.lruTail == nullptr) font.lruTail = cell;
}

void Unlink(GlyphFont& font, GlyphCell* cell) {
  if (cell->newer != nullptr) cell->newer->older = cell->older;
  else font.lruHead = cell->older;
  if (cell->older != nullptr) cell->older->newer = cell->newer;
  else font.lruTail = cell->newer;
  cell->newer = cell->older = nullptr;
}

void PlaceCell(const GlyphFont& font, GlyphCell* cell, uint32_t index) {
  cell->x = static_cast<uint16_t>(index % font.atlasColumns * font.cellWidth);
  cell->y = static_cast<uint16_t>(index / font.atlasColumns * font.cellHeight);
  cell->texLeft = static_cast<float>(cell->x) / static_cast<float>(font.atlasWidth);
  cell->texTop = static_cast<float>(cell->y) / static_cast<float>(font.atlasHeight);
  cell->texRight = static_cast<float>(cell->x + font.cellWidth) / static_cast<float>(font.atlasWidth);
  cell->texBottom = static_cast<float>(cell->y + font.cellHeight) / static_cast<float>(font.atlasHeight);
}

// The cell for atlas index freeCells: one kept from before a reset (it already sits there), or a new
// one. Null when memory runs out; nothing has changed then.
GlyphCell* TakeFreeCell(GlyphFont& font) {
  const size_t handedOut = font.atlasCells - 1 - font.freeCells;
  if (handedOut < font.createdCells.size()) return font.createdCells[handedOut];
  GlyphCell* cell = new (std::nothrow) GlyphCell();
  if (cell == nullptr) return nullptr;
  try {
    font.createdCells.push_back(cell);
  } catch (...) {
    delete cell;
    return nullptr;
  }
  PlaceCell(font, cell, font.freeCells);
  return cell;
}

}  // namespace

uint16_t NormaliseGlyphCode(uint32_t code) noexcept {
  uint16_t normal = static_cast<uint16_t>(code);
  if (normal >= 33 && normal <= 126) normal = static_cast<uint16_t>(((normal + 0x80) << 8) + 0xAA);
  if ((normal & 0xFF) <= 0x81) normal = static_cast<uint16_t>((normal & 0xFF00) | 0x81);
  if ((normal >> 8) <= 0x40) normal = static_cast<uint16_t>((normal & 0x00FF) | 0x4000);
  return normal;
}

GlyphCell* LookupGlyph(GlyphFont* font, uint32_t code) noexcept {
  if (font == nullptr) font = FontList;
  if (font == nullptr) return nullptr;
  const uint16_t normal = NormaliseGlyphCode(code);
  // Lead or trail 0xFF would be sheet row 126 or column 190: past the sheet.
  if ((normal & 0xFF) == 0xFF || (normal >> 8) == 0xFF) return nullptr;

  GlyphCell* cell = font->cells[normal];
  if (cell != nullptr) {
    if (cell != font->lruHead) {
      Unlink(*font, cell);
      PushHead(*font, cell);
    }
    return cell;
  }

  if (font->freeCells > 0) {
    cell = TakeFreeCell(*font);
    if (cell == nullptr) return nullptr;
    --font->freeCells;
  } else {
    cell = font->lruTail;
    if (cell == nullptr) return nullptr;
    if (font->cells[cell->code] == cell) font->cells[cell->code] = nullptr;
    Unlink(*font, cell);
  }
  PushHead(*font, cell);
  cell->code = normal;
  font->cells[normal] = cell;

  // A cell still waiting in the list is written with the code it holds then: no second entry.
  if (cell->queued) return cell;
  // Without its queue entry the cell stays cached but unwritten until a later miss reassigns it;
  // the caller keeps the game's own coordinates meanwhile.
  PendingGlyph* entry = new (std::nothrow) PendingGlyph{cell, font->pendingGlyphs};
  if (entry == nullptr) return nullptr;
  font->pendingGlyphs = entry;
  cell->queued = true;
  return cell;
}

PendingGlyph* TakePendingGlyphs(GlyphFont* font) noexcept {
  if (font == nullptr) return nullptr;
  PendingGlyph* list = font->pendingGlyphs.exchange(nullptr);
  for (PendingGlyph* entry = list; entry != nullptr; entry = entry->next) {
    if (entry->cell != nullptr) entry->cell->queued = false;
  }
  return list;
}

GlyphCoords CoordsOfCell(const GlyphCell& cell) noexcept {
  return GlyphCoords{cell.x, cell.y, cell.texLeft, cell.texTop, cell.texRight, cell.texBottom};
}

void ResetGlyphCache(GlyphFont* font) noexcept {
  if (font == nullptr) return;
  if (font->atlasPixels != nullptr) std::memset(font->atlasPixels, 0, kAtlasBytes);
  font->freeCells = font->atlasCells - 1;
  for (GlyphCell*& entry : font->cells) entry = nullptr;
  // The cells leave the list but stay allocated: a drain that detached its list before the reset may
  // still be writing them, and they are handed out again at their own places.
  for (GlyphCell* cell : font->createdCells) {
    cell->newer = cell->older = nullptr;
    cell->queued = false;
  }
  font->lruHead = font->lruTail = nullptr;
  PendingGlyph* entry = font->pendingGlyphs.exchange(nullptr);
  while (entry != nullptr) {
    PendingGlyph* next = entry->next;
    delete entry;
    entry = next;
  }
}
