// Glyph codes: a glyph is named by the two bytes of a code page 936 character read as a
// little-endian number (lead byte low, trail byte high). Printable ASCII has private glyphs in the
// sheet row of lead byte 0xAA, at trail byte character + 0x80.
#pragma once
#include <cstdint>

#include "base/code_page_936.h"

constexpr uint32_t kAsciiPrivateLead = 0xAA;

constexpr uint16_t GlyphCodeOf(uint32_t lead, uint32_t trail) {
  return static_cast<uint16_t>((lead & 0xFF) | (trail & 0xFF) << 8);
}
constexpr uint32_t LeadByteOf(uint16_t code) { return code & 0xFFu; }
constexpr uint32_t TrailByteOf(uint16_t code) { return static_cast<uint32_t>(code) >> 8; }

// The characters with a private glyph: 0x21-0x7E.
constexpr bool HasAsciiPrivateGlyph(uint32_t c) { return c >= 0x21 && c <= 0x7E; }
// The code of an ASCII character's private glyph: lead 0xAA, trail character + 0x80.
constexpr uint16_t AsciiPrivateGlyphCode(uint32_t c) { return GlyphCodeOf(kAsciiPrivateLead, c + 0x80); }

// The code a lookup files the glyph under: printable ASCII moves to its private glyph, and lead and
// trail bytes below the sheet are raised to its first row and column (so 0x0020 becomes 0x4081).
// A wider argument is cut to 16 bits.
uint16_t NormaliseGlyphCode(uint32_t code);

// The font sheet is a grid of 126 rows (lead bytes 0x81-0xFE) by 190 columns (trail bytes 0x40-0xFE;
// 0x7F takes no column of its own and is drawn from the column of 0x7E).
constexpr uint32_t kSheetRows = 126;
constexpr uint32_t kSheetColumns = 190;

struct SheetCell {
  uint32_t row;
  uint32_t column;
};

// The sheet cell of a code; false for codes outside the sheet (a lead below 0x81, a trail below
// 0x40, either byte 0xFF).
bool SheetCellOf(uint16_t code, SheetCell* cell);

// The code whose glyph sits in sheet row `row` and column `column` (the inverse of SheetCellOf).
uint16_t GlyphCodeAtSheetCell(uint32_t row, uint32_t column);

#ifdef _WIN32
// The glyph code of a UTF-16 unit converted on its own to code page 936: an ASCII character keeps
// its value, a double-byte character becomes lead + 256 x trail, a character the code page lacks
// becomes its default character '?'.
uint16_t Cp936GlyphCode(wchar_t unit);
#endif
