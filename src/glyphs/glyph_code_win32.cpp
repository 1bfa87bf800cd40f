/*
 * Converts one UTF-16 unit to code page 936; the zeroed buffer gives a single-byte result a trail
 * byte of 0.
 */
#include <windows.h>

#include "base/little_endian.h"
#include "glyphs/glyph_code.h"

uint16_t Cp936GlyphCode(wchar_t unit) {
  uint8_t out[4] = {0, 0, 0, 0};
  WideCharToMultiByte(936, 0, &unit, 1, reinterpret_cast<char*>(out), 4, nullptr, nullptr);
  return ReadLittleEndian16(out);
}
