// The game text side: the handlers in front of the game's three text functions (string fetch,
// glyph width, glyph texture coordinates) and what they read. Start-up makes one, hands it the
// objects it needs, and Install detours the three functions with it as their handlers' owner:
// each handler reaches it through its hook record.
#pragma once
#include <windows.h>

#include <cstdint>

class FontList;
class GlyphCacheLock;
class HookRegistry;
class LiveDictionary;
class UntranslatedCapture;
struct GlyphCoords;

class GameText {
 public:
  // Every object outlives the hooks (in the module they live until the process ends).
  GameText(const LiveDictionary& dictionary, FontList& fonts, GlyphCacheLock& glyphLock,
           UntranslatedCapture& capture) noexcept
      : dictionary_(dictionary), fonts_(fonts), glyphLock_(glyphLock), capture_(capture) {}
  GameText(const GameText&) = delete;
  GameText& operator=(const GameText&) = delete;

  // Finds each of the three functions not found by an earlier call in the game module of `process`
  // and detours it. A function whose signature is not found keeps running unhooked (a later call
  // looks for it again), as does one whose install fails (it is not tried again); the others are
  // still tried. True when every function has been found.
  bool Install(HookRegistry& registry, HANDLE process) noexcept;

  // The dictionary in use now, reloaded when its file changes.
  const LiveDictionary& Dictionary() const noexcept { return dictionary_; }
  // Hands an untranslated string to the capture, when the translator asked for one.
  void OfferUntranslated(uint32_t number, const wchar_t* text) noexcept;
  // The atlas cell of the glyph code in the first font, under a try of the glyph cache lock.
  bool TryLookupCell(uint32_t code, GlyphCoords* cell) const noexcept;

 private:
  const LiveDictionary& dictionary_;
  FontList& fonts_;
  GlyphCacheLock& glyphLock_;
  UntranslatedCapture& capture_;
  // Where each function was found (0: not yet). Its entry is patched from then on, so it would
  // no longer match its signature: it is never looked for again.
  uintptr_t found_[3] = {};
};
