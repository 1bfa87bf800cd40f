/*
 * Looks up codes the font's cache lacks, walking the sheet's cells in order across calls, while
 * holding the glyph cache lock, until `count` new ones are queued.
 */
#include "bench/win/queued_glyphs.h"

#include <windows.h>

#include <cstdint>

#include "glyphs/glyph_cache_lock.h"
#include "glyphs/glyph_code.h"
#include "glyphs/glyph_font.h"
#include "startup/module_objects.h"

void QueueNewGlyphs(GlyphFont* font, int count) {
  // Kept across calls, so each call resumes after the last cell it tried.
  static uint32_t n = 0;
  GlyphCacheLock& lock = Module().glyphCacheLock;
  while (!lock.TryEnter()) Sleep(0);
  for (int queued = 0; queued < count; ++n) {
    // Wraps after 126 rows of 190 cells back to the first cell.
    const uint32_t at = n % (126 * 190);
    const uint16_t code = GlyphCodeAtSheetCell(at / 190, at % 190);
    if (font->cache.Find(NormaliseGlyphCode(code)) != nullptr) continue;
    LookupGlyph(font, code);
    ++queued;
  }
  lock.Leave();
}
