// Loading a glyph font: the file is read whole and its sheet checked before anything else is made.
#include "glyphs/glyph_font.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "glyphs/glyph_font_file.h"
#include "text/file_helpers.h"

namespace {

// Takes ownership of `bytes` (size + 4 bytes) whatever the outcome.
GlyphFont* NewGlyphFont(uint8_t* bytes, size_t size) noexcept {
  GlyphSheet sheet;
  if (!sheet.Adopt(bytes, size)) return nullptr;
  GlyphFont* font = new (std::nothrow) GlyphFont(static_cast<GlyphSheet&&>(sheet));
  if (font == nullptr) return nullptr;
  if (!font->atlas.Allocate()) {
    delete font;
    return nullptr;
  }
  return font;
}

}  // namespace

GlyphFont* LoadGlyphFont(const char* path) noexcept {
  if (path == nullptr) return nullptr;
  const int64_t size = QueryFileSize64(path);
  if (size <= 0 || size > kLargestGlyphFontFile) return nullptr;

  auto* bytes = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + 4));
  wchar_t widePath[260] = {};
  // A read that comes up short (the file changed since its size was taken) would leave part of the
  // sheet undefined, so it refuses the font like a short file.
  if (bytes == nullptr || !ReadGlyphFontFile(path, widePath, bytes, static_cast<uint32_t>(size))) {
    std::free(bytes);
    return nullptr;
  }
  GlyphFont* font = NewGlyphFont(bytes, static_cast<size_t>(size));
  if (font != nullptr) std::memcpy(font->path, widePath, sizeof widePath);
  return font;
}

GlyphFont* CreateGlyphFontFromBytes(const uint8_t* data, size_t size) noexcept {
  if (data == nullptr || size == 0 || size > static_cast<size_t>(kLargestGlyphFontFile)) return nullptr;
  auto* bytes = static_cast<uint8_t*>(std::malloc(size + 4));
  if (bytes == nullptr) return nullptr;
  std::memcpy(bytes, data, size);
  return NewGlyphFont(bytes, size);
}

void FreeGlyphFont(GlyphFont* font) noexcept { delete font; }

void FontList::Add(GlyphFont* font) noexcept {
  if (font == nullptr) return;
  font->next = head_.load(std::memory_order_relaxed);
  head_.store(font, std::memory_order_release);
}

void FontList::Remove(GlyphFont* font) noexcept {
  GlyphFont* head = head_.load(std::memory_order_relaxed);
  if (head == font && font != nullptr) {
    head_.store(font->next, std::memory_order_release);
    return;
  }
  for (GlyphFont* at = head; at != nullptr; at = at->next) {
    if (at->next == font) {
      at->next = font->next;
      return;
    }
  }
}

const GlyphCell* LookupGlyph(GlyphFont* font, uint32_t code) noexcept {
  return font != nullptr ? font->cache.Lookup(code) : nullptr;
}

PendingGlyph* TakePendingGlyphs(GlyphFont* font) noexcept {
  return font != nullptr ? font->cache.TakePending() : nullptr;
}

void ResetGlyphCache(GlyphFont* font) noexcept {
  if (font == nullptr) return;
  font->atlas.Clear();
  font->cache.Reset();
}

void WriteGlyphPixels(const GlyphFont* font, const GlyphCell* cell, uint8_t* destination, int32_t pitch,
                      uint32_t bytesPerPixel) noexcept {
  if (font == nullptr || cell == nullptr) return;
  // Read the code once: a drain may write a cell outside the lock while a lookup reassigns it.
  const uint16_t code = cell->code;
  font->sheet.WriteGlyph(code, destination, pitch, bytesPerPixel);
}
