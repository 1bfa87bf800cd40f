// GlyphCacheLock: the one lock of the module. It guards every font's glyph cache and pending list.
// Takers only ever try it and skip their step when it is busy; nobody waits on it. It is
// recursive: a thread that holds it may take it again.
#pragma once
#include <windows.h>

#include <cstdint>

#include "glyphs/glyph_font.h"

class GlyphCacheLock {
 public:
  GlyphCacheLock() noexcept;
  // Never destroyed in the module: handlers may still try it while the process exits.
  ~GlyphCacheLock();
  GlyphCacheLock(const GlyphCacheLock&) = delete;
  GlyphCacheLock& operator=(const GlyphCacheLock&) = delete;

  // False when another thread holds the lock.
  bool TryEnter() noexcept { return TryEnterCriticalSection(&section_) != FALSE; }
  void Leave() noexcept { LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
};

// Holds the lock for a scope if the try succeeds; test it before touching the cache.
class GlyphCacheLockTry {
 public:
  explicit GlyphCacheLockTry(GlyphCacheLock& lock) noexcept : lock_(lock), held_(lock.TryEnter()) {}
  ~GlyphCacheLockTry() {
    if (held_) lock_.Leave();
  }
  GlyphCacheLockTry(const GlyphCacheLockTry&) = delete;
  GlyphCacheLockTry& operator=(const GlyphCacheLockTry&) = delete;
  explicit operator bool() const noexcept { return held_; }

 private:
  GlyphCacheLock& lock_;
  bool held_;
};

// LookupGlyph under a try of the lock. On success the cell's coordinates, copied while the lock was
// still held, are in *coords; false when the lock is busy, there is no font or no cell.
bool TryLookupGlyph(GlyphCacheLock& lock, GlyphFont* font, uint32_t code, GlyphCoords* coords) noexcept;
