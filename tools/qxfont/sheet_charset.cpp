/*
 * Lists the characters a sheet holds as code point with glyph code: either all double-byte codes
 * of code page 936 plus printable ASCII, or those named in a UTF-8 charset text. SheetCharacterOf
 * decides whether one character can have a cell and why not, DescribeCellProblem words the reason,
 * and the Name functions give characters for messages. ParseCharsetText walks the lines through
 * AddLineCharacters, which collects the characters and the problems.
 */
#include "sheet_charset.h"

#include <cstdio>
#include <set>

#include "code_page_936.h"
#include "glyphs/glyph_code.h"
#include "sheet_grid.h"
#include "text_lines.h"
#include "utf8.h"

std::vector<SheetCharacter> AllSheetCharacters() {
  std::vector<SheetCharacter> characters;
  // Lead bytes 0x81 to 0xFE and trail bytes 0x40 to 0xFE span the double-byte range;
  // IsGbkDoubleByte drops the pairs that are not valid codes.
  for (uint32_t lead = 0x81; lead <= 0xFE; ++lead) {
    for (uint32_t trail = 0x40; trail <= 0xFE; ++trail) {
      if (!IsGbkDoubleByte(lead, trail)) continue;
      const uint16_t code = GlyphCodeOf(lead, trail);
      // Codes in the ASCII row are skipped here because those cells hold the ASCII glyphs added
      // after the loop.
      if (IsAsciiRowCode(code)) continue;
      const uint32_t codePoint = DecodeCp936(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
      // Private-use characters are what the user-defined areas decode to where a platform maps them.
      if (codePoint == 0 || (codePoint >= 0xE000 && codePoint <= 0xF8FF) || IsBlankCharacter(codePoint)) continue;
      characters.push_back({codePoint, code});
    }
  }
  // The 94 printable ASCII characters, 0x21 to 0x7E, each at its private glyph code.
  for (uint32_t c = 0x21; c <= 0x7E; ++c) characters.push_back({c, AsciiPrivateGlyphCode(c)});
  return characters;
}

bool IsBlankCharacter(uint32_t c) {
  // Control characters, C1 controls and no-break space, the spaces and zero-width marks of General
  // Punctuation, line and paragraph separators, the ideographic space and the byte order mark have
  // no ink to draw.
  return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x1680 || (c >= 0x2000 && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202F) || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Order matters: blanks first, then the ASCII private glyphs before any encoding, so such a
// character takes its private code whatever code page 936 makes of it.
CellProblem SheetCharacterOf(uint32_t codePoint, SheetCharacter* character) {
  if (IsBlankCharacter(codePoint)) return CellProblem::kBlank;
  if (HasAsciiPrivateGlyph(codePoint)) {
    *character = {codePoint, AsciiPrivateGlyphCode(codePoint)};
    return CellProblem::kNone;
  }
  const Cp936Char encoded = EncodeCp936(codePoint);
  if (encoded.length == 0) return CellProblem::kOutsideCodePage;
  if (encoded.length == 1) return CellProblem::kSingleByte;
  const uint16_t code = GlyphCodeOf(encoded.bytes[0], encoded.bytes[1]);
  if (IsAsciiRowCode(code)) return CellProblem::kAsciiRow;
  *character = {codePoint, code};
  return CellProblem::kNone;
}

std::string DescribeCellProblem(CellProblem problem) {
  switch (problem) {
    case CellProblem::kNone:
      return "has a cell";
    case CellProblem::kBlank:
      return "is blank";
    case CellProblem::kOutsideCodePage:
      return "is not in code page 936: the game shows \"?\" or a look-alike in its place";
    case CellProblem::kSingleByte:
      return "is a single byte in code page 936 and has no cell in the sheet";
    case CellProblem::kAsciiRow:
      return "falls into the row the module keeps for ASCII glyphs";
  }
  // Reached only for a value outside the enum.
  return "";
}

std::string NameCodePoint(uint32_t codePoint) {
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(codePoint));
  // Blanks, surrogates and values past U+10FFFF get only the number, since they have no printable
  // UTF-8 form.
  if (IsBlankCharacter(codePoint) || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return number;
  }
  return std::string(number) + " " + EncodeUtf8(codePoint);
}

std::string NameCharacter(const SheetCharacter& character) {
  char bytes[16];
  // Appends the glyph code's lead and trail bytes as hex in parentheses.
  std::snprintf(bytes, sizeof bytes, " (%02X%02X)", LeadByteOf(character.code), TrailByteOf(character.code));
  return NameCodePoint(character.codePoint) + bytes;
}

namespace {

// Stops the line at the first byte that is not UTF-8 and reports its 1-based column. Blanks are
// skipped silently; other characters without a cell are reported and skipped. A code point already
// seen on any earlier line is dropped, so the first occurrence sets the order.
void AddLineCharacters(const std::string& line, size_t lineNumber, std::set<uint32_t>* seen,
                       std::vector<SheetCharacter>* characters, std::vector<std::string>* problems) {
  for (size_t at = 0; at < line.size();) {
    const Utf8Char c = DecodeUtf8(line.data() + at, line.size() - at);
    if (!c.valid) {
      problems->push_back("line " + std::to_string(lineNumber) + ": bytes that are not UTF-8 at column " +
                          std::to_string(at + 1));
      return;
    }
    at += c.length;
    SheetCharacter character;
    const CellProblem problem = SheetCharacterOf(c.codePoint, &character);
    if (problem == CellProblem::kBlank) continue;
    if (problem != CellProblem::kNone) {
      problems->push_back("line " + std::to_string(lineNumber) + ": " + NameCodePoint(c.codePoint) + " " +
                          DescribeCellProblem(problem));
      continue;
    }
    if (seen->insert(c.codePoint).second) characters->push_back(character);
  }
}

}  // namespace

// True only when no problems were found; the characters found are still added when it returns
// false.
bool ParseCharsetText(const std::string& text, std::vector<SheetCharacter>* characters,
                      std::vector<std::string>* problems) {
  std::set<uint32_t> seen;
  // An editor's byte order mark before the first line is not a character of the list.
  const bool marked = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
  ForEachContentLine(marked ? text.substr(3) : text, [&](size_t lineNumber, std::string line) {
    const size_t tab = line.find('\t');
    // Everything from the first tab on is left out of the line's characters.
    if (tab != std::string::npos) line.resize(tab);
    AddLineCharacters(line, lineNumber, &seen, characters, problems);
  });
  return problems->empty();
}
