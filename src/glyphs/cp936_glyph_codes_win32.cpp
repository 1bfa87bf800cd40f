/*
 * Fills codes_ with a glyph code for each of the 65,536 UTF-16 units. Outside the surrogate range,
 * units are converted in runs of up to 2048 by WideCharToMultiByte with code page 936, and the
 * resulting bytes are paired back to units. Surrogates, and any run whose bytes do not split one
 * character per unit, go through Cp936GlyphCode one unit at a time.
 */
#include <windows.h>

#include "glyphs/cp936_glyph_codes.h"
#include "glyphs/glyph_code.h"

namespace {

constexpr uint32_t kRunUnits = 2048;

// Converts units [first, first + count) in one call; false when the bytes do not split into
// exactly one character per unit.
bool ConvertRun(uint32_t first, uint32_t count, uint16_t* codes) {
  wchar_t units[kRunUnits];
  // Room for two bytes per unit, the most a code page 936 character takes.
  char bytes[2 * kRunUnits];
  for (uint32_t i = 0; i < count; ++i) units[i] = static_cast<wchar_t>(first + i);
  const int length = WideCharToMultiByte(936, 0, units, static_cast<int>(count), bytes, static_cast<int>(sizeof bytes),
                                         nullptr, nullptr);
  uint32_t unit = 0;
  int at = 0;
  for (; unit < count && at < length; ++unit) {
    const auto lead = static_cast<uint8_t>(bytes[at]);
    // A lead byte that ends the output has no trail byte, so it is stored alone; the length check
    // below then rejects the run.
    if (IsGbkLeadByte(lead) && at + 1 < length) {
      codes[unit] = GlyphCodeOf(lead, static_cast<uint8_t>(bytes[at + 1]));
      at += 2;
    } else {
      codes[unit] = lead;
      at += 1;
    }
  }
  return length > 0 && unit == count && at == length;
}

}  // namespace

void Cp936GlyphCodes::Build() noexcept {
  constexpr uint32_t kFirstSurrogate = 0xD800;
  constexpr uint32_t kPastSurrogates = 0xE000;
  for (uint32_t first = 0; first < 0x10000;) {
    if (first >= kFirstSurrogate && first < kPastSurrogates) {
      codes_[first] = Cp936GlyphCode(static_cast<wchar_t>(first));
      ++first;
      continue;
    }
    // 0xD800 is 27 runs of 2048, so runs meet the surrogate range exactly: first = 0xD000 gives
    // limit 0xD800 and count 2048, and after the surrogates the four runs from 0xE000 end at
    // 0x10000.
    const uint32_t limit = first < kFirstSurrogate ? kFirstSurrogate : 0x10000;
    const uint32_t count = limit - first < kRunUnits ? limit - first : kRunUnits;
    if (!ConvertRun(first, count, codes_ + first)) {
      for (uint32_t unit = first; unit < first + count; ++unit) codes_[unit] = Cp936GlyphCode(static_cast<wchar_t>(unit));
    }
    first += count;
  }
}
