/*
 * Wraps a Windows critical section for GlyphCacheLock, and looks a glyph up only when the lock is
 * free, copying its coordinates before release.
 */
#include "glyphs/glyph_cache_lock.h"

GlyphCacheLock::GlyphCacheLock() noexcept { InitializeCriticalSectionAndSpinCount(&section_, 0x80000400); }

GlyphCacheLock::~GlyphCacheLock() { DeleteCriticalSection(&section_); }

bool TryLookupGlyph(GlyphCacheLock& lock, GlyphFont* font, uint32_t code, GlyphCoords* coords) noexcept {
  if (font == nullptr) return false;
  GlyphCacheLockTry held(lock);
  if (!held) return false;
  const GlyphCell* cell = LookupGlyph(font, code);
  if (cell == nullptr) return false;
  if (coords != nullptr) *coords = CoordsOfCell(*cell);
  return true;
}
