// Loading a glyph font: the file is read whole, its header gives the sheet's size, and the checks
// here are what make every later read of the sheet stay inside the buffer.
#include "glyphs/glyph_font.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "glyphs/glyph_font_file.h"
#include "text/file_helpers.h"

GlyphFont* FontList = nullptr;

namespace {

uint32_t ReadU16(const uint8_t* bytes) { return bytes[0] | (uint32_t{bytes[1]} << 8); }

// A sheet narrower or lower than the grid would give cells of size 0, and a file shorter than its
// header claims would let the pixel writer read past it: both are refused.
bool ReadSheetGeometry(const uint8_t* sheet, size_t size, GlyphFont& font) {
  if (size < kSheetHeaderSize) return false;
  const uint32_t width = ReadU16(sheet + 12);
  const uint32_t height = ReadU16(sheet + 14);
  if (width < kSheetColumns || height < kSheetRows) return false;
  if (size - kSheetHeaderSize < uint64_t{4} * width * height) return false;

  font.sheetWidth = width;
  font.sheetHeight = height;
  font.sheetSize = static_cast<uint32_t>(size);
  font.cellWidth = width / kSheetColumns;
  font.cellHeight = height / kSheetRows;
  font.atlasColumns = kAtlasWidth / font.cellWidth;
  // The index is kept 32 bits wide: cells below 12 x 12 give more than 65,535 places, and a 16-bit
  // index would fold the extra ones onto places already in use.
  font.atlasCells = font.atlasColumns * (kAtlasHeight / font.cellHeight);
  font.freeCells = font.atlasCells - 1;
  return true;
}

// Takes ownership of `sheet` (size + 4 bytes) whatever the outcome.
GlyphFont* NewGlyphFont(GlyphFont* font, uint8_t* sheet, size_t size) noexcept {
  font->sheet = sheet;
  std::memset(sheet + size, 0, 4);
  if (!ReadSheetGeometry(sheet, size, *font)) {
    FreeGlyphFont(font);
    return nullptr;
  }
  font->atlasPixels = static_cast<uint8_t*>(std::calloc(kAtlasBytes, 1));
  if (font->atlasPixels == nullptr) {
    FreeGlyphFont(font);
    return nullptr;
  }
  return font;
}

// Large enough for any sheet a 32-bit process can hold, small enough that size + 4 and the file
// helpers' signed counts do not overflow.
constexpr int64_t kLargestFontFile = 0x7FFFFFF0;

}  // namespace

GlyphFont* LoadGlyphFont(const char* path) noexcept {
  if (path == nullptr) return nullptr;
  const int64_t size = QueryFileSize64(path);
  if (size <= 0 || size > kLargestFontFile) return nullptr;

  GlyphFont* font = new (std::nothrow) GlyphFont();
  if (font == nullptr) return nullptr;
  uint8_t* sheet = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + 4));
  // A read that comes up short (the file changed since its size was taken) would leave part of the
  // sheet undefined, so it refuses the font like a short file.
  if (sheet == nullptr || !ReadGlyphFontFile(path, font->path, sheet, static_cast<uint32_t>(size))) {
    std::free(sheet);
    FreeGlyphFont(font);
    return nullptr;
  }
  font = NewGlyphFont(font, sheet, static_cast<size_t>(size));
  if (font == nullptr) return nullptr;
  font->next = FontList;
  FontList = font;
  return font;
}

GlyphFont* CreateGlyphFontFromBytes(const uint8_t* data, size_t size) noexcept {
  if (data == nullptr || size == 0 || size > static_cast<size_t>(kLargestFontFile)) return nullptr;
  GlyphFont* font = new (std::nothrow) GlyphFont();
  if (font == nullptr) return nullptr;
  uint8_t* sheet = static_cast<uint8_t*>(std::malloc(size + 4));
  if (sheet == nullptr) {
    FreeGlyphFont(font);
    return nullptr;
  }
  std::memcpy(sheet, data, size);
  return NewGlyphFont(font, sheet, size);
}

void FreeGlyphFont(GlyphFont* font) noexcept {
  if (font == nullptr) return;
  for (GlyphFont** link = &FontList; *link != nullptr; link = &(*link)->next) {
    if (*link == font) {
      *link = font->next;
      break;
    }
  }
  for (PendingGlyph* entry = font->pendingGlyphs; entry != nullptr;) {
    PendingGlyph* next = entry->next;
    delete entry;
    entry = next;
  }
  for (GlyphCell* cell : font->createdCells) delete cell;
  std::free(font->atlasPixels);
  std::free(font->sheet);
  delete font;
}
