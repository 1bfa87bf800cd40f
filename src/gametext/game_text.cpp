// The game's three text functions have no exported names: they are found by their first bytes.
#include "gametext/game_text.h"

#include "base/game_facts.h"
#include "gametext/game_text_handlers.h"
#include "gametext/untranslated_capture.h"
#include "glyphs/glyph_cache_lock.h"
#include "hooking/hook_table.h"
#include "scanner/signature_scanner.h"

namespace {

struct GameHookRow {
  const char* signature;
  HookHandler handler;
  uint32_t argCount;  // 32-bit stack arguments the game function takes and removes
};

const GameHookRow kGameHooks[] = {
    {game::kStringFetchSignature, GameStringHandler, 2},
    {game::kGlyphWidthSignature, GlyphWidthHandler, 3},
    {game::kGlyphTexCoordSignature, GlyphTexCoordHandler, 2},
};

}  // namespace

void GameText::Install(HookRegistry& registry, HANDLE process) noexcept {
  // One walk of the game's memory finds all three functions, each where a search of its own would.
  constexpr size_t kRows = sizeof(kGameHooks) / sizeof(kGameHooks[0]);
  const char* signatures[kRows];
  for (size_t i = 0; i < kRows; ++i) signatures[i] = kGameHooks[i].signature;
  uintptr_t addresses[kRows] = {};
  try {
    SignatureScanner::FindSignatures(process, signatures, kRows, addresses);
  } catch (...) {
    // Out of memory for the walk: nothing found, no function hooked; the game runs untranslated.
  }
  InstallHookRows(
      registry, kGameHooks,
      [&addresses](const GameHookRow& row) -> void* { return reinterpret_cast<void*>(addresses[&row - kGameHooks]); },
      this);
}

void GameText::OfferUntranslated(uint32_t number, const wchar_t* text) noexcept {
  if (capture_.Active()) capture_.Offer(number, text);
}

bool GameText::TryLookupCell(uint32_t code, GlyphCoords* cell) const noexcept {
  return TryLookupGlyph(glyphLock_, fonts_.First(), code, cell);
}
