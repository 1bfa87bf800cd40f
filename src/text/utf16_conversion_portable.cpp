#include "text/utf16_conversion.h"

#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at `text`, and how many bytes it takes. The allowed second bytes narrow for the
// leads whose sequences could otherwise be overlong, surrogates or beyond U+10FFFF.
char32_t DecodeOne(const unsigned char* text, int* length) {
  const unsigned char lead = text[0];
  *length = 1;
  if (lead < 0x80) return lead;
  int trailing;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  char32_t value;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailing = 1, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trailing = 2, value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailing = 3, value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kReplacement;
  }
  for (int i = 1; i <= trailing; ++i) {
    const unsigned char next = text[i];  // a NUL ends the text and fails the test below
    if (next < low || next > high) return kReplacement;
    value = value << 6 | (next & 0x3F);
    *length = i + 1;
    low = 0x80, high = 0xBF;
  }
  return value;
}

}  // namespace

int ConvertUtf8ToUtf16(const char* text, char16_t* out, int room) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  int units = 0;
  auto put = [&](char16_t unit) {
    if (out != nullptr && units < room) out[units] = unit;
    ++units;
  };
  for (;;) {
    int length;
    const char32_t c = DecodeOne(bytes, &length);
    if (c == 0) break;
    bytes += length;
    if (c > 0xFFFF) {
      put(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      put(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      put(static_cast<char16_t>(c));
    }
  }
  put(0);
  return out != nullptr && units > room ? 0 : units;
}
