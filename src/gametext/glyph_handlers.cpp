// Glyph width and texture coordinates: Chinese characters are measured as a capital W and drawn
// from the glyph atlas over the game's glyph of a capital M; printable ASCII is measured as the
// digit 0 and drawn from the left half of an atlas cell over the game's digit 1.
#include <windows.h>

#include <cstring>

#include "gametext/game_text_handlers.h"
#include "glyphs/glyph_cache_lock.h"
#include "hooking/run_handler.h"

namespace {

constexpr uint32_t kAsciiWidthSubstitute = 0x30;     // '0'
constexpr uint32_t kGbkWidthSubstitute = 0x57;       // 'W'
constexpr uint32_t kAsciiTexCoordSubstitute = 0x31;  // '1'
constexpr uint32_t kGbkTexCoordSubstitute = 0x4D;    // 'M'
constexpr float kAsciiWidthFactor = 0.5f;

// 0x21-0x7E without the at sign; the blank and '@' stay the game's.
bool IsPrintableAscii(uint32_t c) { return c >= 0x21 && c <= 0x7E && c != 0x40; }

// A character code page 936 writes as two bytes: lead 0x81-0xFE, trail 0x40-0xFE but not 0x7F.
bool GbkBytes(wchar_t c, uint8_t* lead, uint8_t* trail) {
  const uint16_t code = Cp936GlyphCode(c);
  *lead = static_cast<uint8_t>(code & 0xFF);
  *trail = static_cast<uint8_t>(code >> 8);
  return *lead >= 0x81 && *lead <= 0xFE && *trail >= 0x40 && *trail <= 0xFE && *trail != 0x7F;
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

uint16_t Cp936GlyphCode(wchar_t unit) {
  char out[4] = {0, 0, 0, 0};
  WideCharToMultiByte(936, 0, &unit, 1, out, 4, nullptr, nullptr);
  return static_cast<uint16_t>(static_cast<uint8_t>(out[0]) | static_cast<uint8_t>(out[1]) << 8);
}

void __stdcall GlyphWidthHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    const wchar_t c = static_cast<wchar_t>(context->args[2] & 0xFFFF);
    uint8_t lead, trail;
    if (IsPrintableAscii(c)) {
      context->args[2] = kAsciiWidthSubstitute;
    } else if (GbkBytes(c, &lead, &trail)) {
      context->args[2] = kGbkWidthSubstitute;
    }
    callOriginal();
  });
}

void __stdcall GlyphTexCoordHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    const wchar_t c = static_cast<wchar_t>(context->args[0] & 0xFFFF);
    uint8_t lead, trail;
    GlyphCoords cell;
    if (IsPrintableAscii(c)) {
      context->args[0] = kAsciiTexCoordSubstitute;
      const uint32_t glyph = callOriginal();
      const uint32_t code = static_cast<uint32_t>(c) * 256 + 0x80AA;  // lead 0xAA, trail c + 0x80
      if (TryLookupGlyph(nullptr, code, &cell) && glyph != 0) PointAtCell(glyph, cell, kAsciiWidthFactor);
    } else if (GbkBytes(c, &lead, &trail)) {
      context->args[0] = kGbkTexCoordSubstitute;
      const uint32_t glyph = callOriginal();
      if (TryLookupGlyph(nullptr, lead + 256u * trail, &cell) && glyph != 0) PointAtCell(glyph, cell, 0.0f);
    } else {
      callOriginal();
    }
  });
}
