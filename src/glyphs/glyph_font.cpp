// Loading a glyph font: the sheet is read and checked before anything else is made.
#include "glyphs/glyph_font.h"

#include <cstring>
#include <new>

#include "glyphs/glyph_font_file.h"
#include "text/file_helpers.h"

namespace {

class FileSource final : public GlyphSheetSource {
 public:
  FileSource(const char* path, const wchar_t* widePath) : path_(path), widePath_(widePath) {}
  // A read that comes up short (the file changed since its size was taken) would leave part of the
  // sheet undefined, so it refuses the font like a short file.
  bool Read(uint32_t offset, uint32_t count, uint8_t* into) noexcept override {
    return ReadGlyphFontFileBytes(path_, widePath_, offset, count, into);
  }

 private:
  const char* path_;
  const wchar_t* widePath_;
};

// Serves sheet reads straight from the caller's bytes, which it points to without copying them, so
// those bytes must outlive the source.
class MemorySource final : public GlyphSheetSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Read(uint32_t offset, uint32_t count, uint8_t* into) noexcept override {
    // Written as count > size_ - offset so the sum cannot wrap: with size 100, offset 90 and count
    // 20, the check 20 > 10 refuses the read.
    if (offset > size_ || count > size_ - offset) return false;
    std::memcpy(into, data_ + offset, count);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

// Both loaders end here. The sheet is loaded and checked on the stack first, so a bad file never
// allocates a font; the sheet is then moved in, and the cache, declared after it, takes its cell
// size from the moved sheet.
GlyphFont* NewGlyphFont(GlyphSheetSource& source, uint64_t size) noexcept {
  GlyphSheet sheet;
  if (!sheet.Load(source, size)) return nullptr;
  GlyphFont* font = new (std::nothrow) GlyphFont(static_cast<GlyphSheet&&>(sheet));
  if (font == nullptr) return nullptr;
  // A failed atlas allocation deletes the whole font, sheet included, so the caller gets a
  // complete font or null.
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
  // A size of 0 or below, or one above kLargestGlyphFontFile, is refused before any read or
  // allocation.
  if (size <= 0 || size > kLargestGlyphFontFile) return nullptr;
  wchar_t widePath[260] = {};
  if (!WideGlyphFontPath(path, widePath)) return nullptr;
  FileSource source(path, widePath);
  GlyphFont* font = NewGlyphFont(source, static_cast<uint64_t>(size));
  // The wide path is recorded only on success; both arrays hold 260 wide characters, so sizeof
  // widePath copies the whole buffer.
  if (font != nullptr) std::memcpy(font->path, widePath, sizeof widePath);
  return font;
}

GlyphFont* CreateGlyphFontFromBytes(const uint8_t* data, size_t size) noexcept {
  if (data == nullptr || size == 0 || size > static_cast<size_t>(kLargestGlyphFontFile)) return nullptr;
  MemorySource source(data, size);
  return NewGlyphFont(source, size);
}

void FreeGlyphFont(GlyphFont* font) noexcept { delete font; }

void FontList::Add(GlyphFont* font) noexcept {
  if (font == nullptr) return;
  // The font is linked to the current head before it is published with release, so a reader that
  // acquires it through First also sees its next.
  font->next = head_.load(std::memory_order_relaxed);
  head_.store(font, std::memory_order_release);
}

void FontList::Remove(GlyphFont* font) noexcept {
  GlyphFont* head = head_.load(std::memory_order_relaxed);
  if (head == font && font != nullptr) {
    head_.store(font->next, std::memory_order_release);
    return;
  }
  // Past the head, the font's predecessor is found and made to skip it; a font that is not in the
  // list leaves the list unchanged.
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
