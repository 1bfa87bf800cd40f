// Touches, in the glyph cache, every character of every translation and source text, so their
// glyphs are cached and queued for the atlas before the game draws text. The cache is
// least-recently-used: with more distinct characters than cells, the ones touched last stay.
#include <windows.h>

#include <memory>
#include <new>

#include "glyphs/glyph_code.h"
#include "startup/startup.h"

namespace {

void PreloadText(const char* text, uint32_t length, GlyphFont* font, GlyphCacheLock& lock) {
  std::unique_ptr<wchar_t[]> units(new (std::nothrow) wchar_t[static_cast<size_t>(length) + 4]);
  if (!units) return;
  if (MultiByteToWideChar(CP_UTF8, 0, text, -1, units.get(), static_cast<int>(length + 4)) == 0) return;
  for (const wchar_t* unit = units.get(); *unit != 0; ++unit) {
    const uint16_t code = Cp936GlyphCode(*unit);
    // Game threads may already run: never wait for the lock, skip the character instead.
    if (GlyphCacheLockTry held{lock}) LookupGlyph(font, code);
  }
}

}  // namespace

void PreloadDictionaryGlyphs(const QXCStringDict& dictionary, FontList& fonts, GlyphCacheLock& lock) {
  GlyphFont* font = fonts.First();
  if (font == nullptr) return;
  const StringEntry* entries = dictionary.Entries();
  for (uint32_t i = 0; i < dictionary.Count(); ++i) {
    PreloadText(entries[i].chi, entries[i].chiLength, font, lock);
    PreloadText(entries[i].remark, entries[i].remarkLength, font, lock);
  }
}
