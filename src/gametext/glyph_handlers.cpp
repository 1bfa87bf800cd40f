// Glyph width and texture coordinates: Chinese characters are measured as a capital W and drawn
// from the glyph atlas over the game's glyph of a capital M; printable ASCII is measured as the
// digit 0 and drawn from the left half of an atlas cell over the game's digit 1.
#include <windows.h>

#include <cstring>

#include "gametext/game_text.h"
#include "gametext/game_text_handlers.h"
#include "glyphs/glyph_cache.h"
#include "glyphs/glyph_code.h"
#include "hooking/run_handler.h"

namespace {

constexpr uint32_t kAsciiWidthSubstitute = 0x30;     // '0'
constexpr uint32_t kGbkWidthSubstitute = 0x57;       // 'W'
constexpr uint32_t kAsciiTexCoordSubstitute = 0x31;  // '1'
constexpr uint32_t kGbkTexCoordSubstitute = 0x4D;    // 'M'
constexpr float kAsciiWidthFactor = 0.5f;

// Printable ASCII without the at sign; the blank and '@' stay the game's.
bool IsPrintableAscii(uint32_t c) { return HasAsciiPrivateGlyph(c) && c != 0x40; }

// The glyph code of a character code page 936 writes as a double-byte character, or 0.
uint16_t GbkGlyphCode(wchar_t c) {
  const uint16_t code = Cp936GlyphCode(c);
  return IsGbkDoubleByte(LeadByteOf(code), TrailByteOf(code)) ? code : 0;
}

struct GameGlyphRecord {
  uint32_t head;  // not ours
  float left, top, right, bottom;
};

// The game's v runs upward, the atlas's downward.
void PointAtCell(uint32_t glyph, const GlyphCoords& cell, float widthFactor) {
  auto* record = reinterpret_cast<GameGlyphRecord*>(glyph);
  record->left = cell.texLeft;
  record->top = 1.0f - cell.texTop;
  record->right = cell.texRight - (cell.texRight - cell.texLeft) * widthFactor;
  record->bottom = 1.0f - cell.texBottom;
}

}  // namespace

void __stdcall GlyphWidthHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    const wchar_t c = static_cast<wchar_t>(context->args[2] & 0xFFFF);
    if (IsPrintableAscii(c)) {
      context->args[2] = kAsciiWidthSubstitute;
    } else if (GbkGlyphCode(c) != 0) {
      context->args[2] = kGbkWidthSubstitute;
    }
    callOriginal();
  });
}

void __stdcall GlyphTexCoordHandler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<GameText>(record, context, [&](GameText& text, auto callOriginal) {
    const wchar_t c = static_cast<wchar_t>(context->args[0] & 0xFFFF);
    uint16_t gbk = 0;
    GlyphCoords cell;
    if (IsPrintableAscii(c)) {
      context->args[0] = kAsciiTexCoordSubstitute;
      const uint32_t glyph = callOriginal();
      if (text.TryLookupCell(AsciiPrivateGlyphCode(c), &cell) && glyph != 0) PointAtCell(glyph, cell, kAsciiWidthFactor);
    } else if ((gbk = GbkGlyphCode(c)) != 0) {
      context->args[0] = kGbkTexCoordSubstitute;
      const uint32_t glyph = callOriginal();
      if (text.TryLookupCell(gbk, &cell) && glyph != 0) PointAtCell(glyph, cell, 0.0f);
    } else {
      callOriginal();
    }
  });
}
