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

bool GameText::Install(HookRegistry& registry, HANDLE process) noexcept {
  // One walk of the game's memory finds all the missing functions, each where a search of its
  // own would.
  constexpr size_t kRows = sizeof(kGameHooks) / sizeof(kGameHooks[0]);
  static_assert(kRows == sizeof(found_) / sizeof(found_[0]), "one address per row");
  const char* signatures[kRows];
  size_t rowOf[kRows];
  size_t missing = 0;
  for (size_t i = 0; i < kRows; ++i) {
    if (found_[i] != 0) continue;
    rowOf[missing] = i;
    signatures[missing++] = kGameHooks[i].signature;
  }
  if (missing == 0) return true;
  uintptr_t addresses[kRows] = {};
  try {
    SignatureScanner::FindSignatures(process, signatures, missing, addresses);
  } catch (...) {
    // Out of memory for the walk: nothing found, no function hooked; the game runs untranslated.
  }
  uintptr_t foundNow[kRows] = {};
  for (size_t i = 0; i < missing; ++i) foundNow[rowOf[i]] = addresses[i];
  InstallHookRows(
      registry, kGameHooks,
      [&foundNow](const GameHookRow& row) -> void* { return reinterpret_cast<void*>(foundNow[&row - kGameHooks]); },
      this);
  bool all = true;
  for (size_t i = 0; i < kRows; ++i) {
    if (found_[i] == 0) found_[i] = foundNow[i];
    all = all && found_[i] != 0;
  }
  return all;
}

void GameText::OfferUntranslated(uint32_t number, const wchar_t* text) noexcept {
  if (capture_.Active()) capture_.Offer(number, text);
}

bool GameText::TryLookupCell(uint32_t code, GlyphCoords* cell) const noexcept {
  return TryLookupGlyph(glyphLock_, fonts_.First(), code, cell);
}
