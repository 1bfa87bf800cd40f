// The glyph pre-load in its first, plain form: every character of every translation and remark in
// turn, each text converted into a buffer of its own, each UTF-16 unit converted to code page 936
// and looked up on its own under a try of the lock. The reference that the module's pre-load is
// compared with in tests and measured against in the timing programs; the module does not use it.
#pragma once
#include <windows.h>

#include <memory>
#include <new>

#include "glyphs/glyph_cache_lock.h"
#include "glyphs/glyph_code.h"
#include "text/string_dict.h"

inline void PreloadTextOneByOne(const char* text, uint32_t length, GlyphFont* font, GlyphCacheLock& lock) {
  std::unique_ptr<wchar_t[]> units(new (std::nothrow) wchar_t[static_cast<size_t>(length) + 4]);
  if (!units || MultiByteToWideChar(CP_UTF8, 0, text, -1, units.get(), static_cast<int>(length + 4)) == 0) return;
  for (const wchar_t* unit = units.get(); *unit != 0; ++unit) {
    if (GlyphCacheLockTry held{lock}) LookupGlyph(font, Cp936GlyphCode(*unit));
  }
}

inline void PreloadGlyphsOneByOne(const QXCStringDict& dictionary, GlyphFont* font, GlyphCacheLock& lock) {
  if (font == nullptr) return;
  const StringEntry* entries = dictionary.Entries();
  for (uint32_t i = 0; i < dictionary.Count(); ++i) {
    PreloadTextOneByOne(entries[i].chi, entries[i].chiLength, font, lock);
    PreloadTextOneByOne(entries[i].remark, entries[i].remarkLength, font, lock);
  }
}
