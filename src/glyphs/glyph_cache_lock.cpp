#include "glyphs/glyph_cache_lock.h"

#include <atomic>

CRITICAL_SECTION GlyphCacheLock;

namespace {
// A handler that runs before the bootstrap created the lock must not touch an uninitialised one.
std::atomic<bool> g_lockCreated{false};
}  // namespace

void CreateGlyphCacheLock() noexcept {
  if (g_lockCreated.load()) return;
  InitializeCriticalSectionAndSpinCount(&GlyphCacheLock, 0x80000400);
  g_lockCreated.store(true);
}

bool TryEnterGlyphCacheLock() noexcept {
  return g_lockCreated.load() && TryEnterCriticalSection(&GlyphCacheLock) != FALSE;
}

void LeaveGlyphCacheLock() noexcept { LeaveCriticalSection(&GlyphCacheLock); }

bool TryLookupGlyph(GlyphFont* font, uint32_t code, GlyphCoords* coords) noexcept {
  GlyphCacheLockTry lock;
  if (!lock) return false;
  const GlyphCell* cell = LookupGlyph(font, code);
  if (cell == nullptr) return false;
  if (coords != nullptr) *coords = CoordsOfCell(*cell);
  return true;
}
