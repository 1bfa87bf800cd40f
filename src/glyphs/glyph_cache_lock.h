// GlyphCacheLock: the one lock of the module. It guards every font's glyph cache and pending list.
// Takers only ever try it and skip their step when it is busy; nobody waits on it.
#pragma once
#include <windows.h>

#include <cstdint>

#include "glyphs/glyph_font.h"

extern CRITICAL_SECTION GlyphCacheLock;

// Called once by the graphics bootstrap, before any handler that takes the lock can run.
void CreateGlyphCacheLock() noexcept;

// False when the lock is held by another thread, or not created yet. The lock is recursive.
bool TryEnterGlyphCacheLock() noexcept;
void LeaveGlyphCacheLock() noexcept;

// Holds the lock for a scope if the try succeeds; test it before touching the cache.
class GlyphCacheLockTry {
 public:
  GlyphCacheLockTry() noexcept : held_(TryEnterGlyphCacheLock()) {}
  ~GlyphCacheLockTry() {
    if (held_) LeaveGlyphCacheLock();
  }
  GlyphCacheLockTry(const GlyphCacheLockTry&) = delete;
  GlyphCacheLockTry& operator=(const GlyphCacheLockTry&) = delete;
  explicit operator bool() const noexcept { return held_; }

 private:
  bool held_;
};

// LookupGlyph under a try of the lock. On success the cell's coordinates, copied while the lock was
// still held, are in *coords; false when the lock is busy or there is no cell.
bool TryLookupGlyph(GlyphFont* font, uint32_t code, GlyphCoords* coords) noexcept;
