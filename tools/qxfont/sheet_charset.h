// The characters a sheet is built for: all of code page 936, or the list of a charset file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SheetCharacter {
  uint32_t codePoint;
  uint16_t code;  // glyph code: lead byte low, trail byte high; printable ASCII in the 0xAA row
};

// Every double-byte character of code page 936 that stands for a visible Unicode character (the
// user-defined areas stand for none, the ideographic space is blank), in code order, then
// printable ASCII 0x21-0x7E.
std::vector<SheetCharacter> AllSheetCharacters();

// Characters that are drawn as nothing: spaces and control characters need no cell.
bool IsBlankCharacter(uint32_t codePoint);

enum class CellProblem { kNone, kBlank, kOutsideCodePage, kSingleByte, kAsciiRow };
// The sheet character of a code point, or why it has no cell of its own.
CellProblem SheetCharacterOf(uint32_t codePoint, SheetCharacter* character);
std::string DescribeCellProblem(CellProblem problem);

// "U+4F60 你 (C4E3)": how reports name a character.
std::string NameCharacter(const SheetCharacter& character);
std::string NameCodePoint(uint32_t codePoint);

// A charset file: UTF-8 text, lines starting with '#' are comments. A line with a tab (as
// `qxdict charset` writes them) names the character before its first tab; any other line stands for
// every character on it, so a plain text file works too. Blanks are skipped, duplicates kept once,
// the order is the file's. False with one message per line that names a character without a
// cell (or holds bytes that are not UTF-8).
bool ParseCharsetText(const std::string& text, std::vector<SheetCharacter>* characters,
                      std::vector<std::string>* problems);
