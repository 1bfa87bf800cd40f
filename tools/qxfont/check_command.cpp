// qxfont check: what the module gets from a sheet, and which characters it would draw as nothing.
#include "command_spec.h"
#include "glyphs/glyph_sheet.h"
#include "commands.h"
#include "platform_console.h"
#include "glyphs/glyph_font.h"
#include "sheet_charset.h"
#include "sheet_file.h"
#include "sheet_grid.h"
#include "text/file_helpers.h"

namespace {

// Takes exactly one SHEET operand; --charset takes a value and --all is a flag.
const CommandSpec kSpec = {"check",
                           "SHEET [--charset FILE] [--all]",
                           "Loads the sheet with the module's own loader and prints its size, its cell size and\n"
                           "how many cells the atlas holds at once. Then lists the characters of the charset\n"
                           "whose cells are empty (the game would draw nothing for them), and the ASCII glyphs\n"
                           "with ink in the right half of their cells (the module draws only the left half).\n"
                           "  --charset FILE  the characters to check, as for `qxfont build --charset`\n"
                           "                  (default: all of code page 936 and printable ASCII)\n"
                           "  --all           list every empty cell (without --charset only the first 40)\n"
                           "Exit status 1 when a character of the charset has no glyph the game can draw.\n",
                           {{"--charset", true}, {"--all", false}},
                           1,
                           1};

// This cap applies only to the default full charset without --all; a --charset run lists
// everything.
constexpr size_t kShortList = 40;

// A cell can set both fields, for example an ASCII glyph with ink in both halves.
struct CellInk {
  bool drawn = false;    // ink in the part of the cell the module draws
  bool undrawn = false;  // ink in the right half of an ASCII cell
};

// Reads the cell's coverage and classifies each nonzero pixel by its column, p % width. In
// ASCII-row cells only columns below width / 2 count as drawn: in a 24-wide cell, columns 0 to 11
// are drawn and columns 12 to 23 are not. Other cells count every column.
CellInk InkOf(const SheetFile& sheet, uint16_t code) {
  const std::vector<uint8_t> coverage = sheet.GlyphPixels(code, 1);
  const uint32_t width = sheet.cellWidth();
  const uint32_t drawnWidth = IsAsciiRowCode(code) ? width / 2 : width;
  CellInk ink;
  for (size_t p = 0; p < coverage.size(); ++p) {
    if (coverage[p] == 0) continue;
    (p % width < drawnWidth ? ink.drawn : ink.undrawn) = true;
  }
  return ink;
}

// An empty list prints nothing at all, not even its title.
void PrintList(const char* title, const std::vector<SheetCharacter>& characters, size_t limit) {
  if (characters.empty()) return;
  PrintOut("%s: %zu\n", title, characters.size());
  for (size_t i = 0; i < characters.size() && i < limit; ++i)
    PrintOut("  %s\n", NameCharacter(characters[i]).c_str());
  if (characters.size() > limit) PrintOut("  ... and %zu more (--all lists them)\n", characters.size() - limit);
}

}  // namespace

// Loads the sheet with the module's loader and prints its geometry. It then checks each charset
// character's cell and prints the empty and cut lists.
int RunCheckCommand(const CommandArguments& argv) {
  Arguments arguments;
  const ParseOutcome parsed = ParseArguments(kSpec, argv, &arguments);
  if (!parsed.run) return parsed.status;
  const std::string& path = arguments.operands[0];
  std::string why;
  SheetFile sheet;
  if (!sheet.Load(path, &why)) return ReportFailure(kSpec, why);

  const GlyphSheet& grid = sheet.sheet();
  // The atlas count is printed as the cache's CellCount() minus one.
  PrintOut("%s: %u x %u pixels, cells of %u x %u; the atlas holds %u glyphs at once\n", path.c_str(), grid.Width(),
           grid.Height(), grid.CellWidth(), grid.CellHeight(), sheet.font().cache.CellCount() - 1);
  // These are pixels beyond the 190 x 126 grid: a 4570-pixel-wide sheet of 24-pixel cells leaves
  // 10 spare columns.
  const uint32_t spareX = grid.Width() - grid.CellWidth() * kSheetColumns;
  const uint32_t spareY = grid.Height() - grid.CellHeight() * kSheetRows;
  if (spareX != 0 || spareY != 0) {
    PrintOut("note: %u columns and %u rows of pixels beyond the 190 x 126 cells are never read\n", spareX, spareY);
  }

  std::vector<SheetCharacter> characters;
  std::vector<std::string> problems;
  const bool fromFile = arguments.Has("--charset");
  if (fromFile) {
    const std::string charset = arguments.Value("--charset");
    const int64_t size = QueryFileSize64(charset.c_str());
    // The buffer gets bytes only for a readable size. A failed query (negative) or an oversized
    // file allocates nothing before it is refused.
    std::string text(size > 0 && size <= kLargestGlyphFontFile ? static_cast<size_t>(size) : 0, '\0');
    if (size < 0 || size > kLargestGlyphFontFile ||
        (size > 0 && ReadFileBytes(charset.c_str(), &text[0], 0, 0, static_cast<uint32_t>(size), 0) != size)) {
      return ReportFailure(kSpec, charset + ": cannot be read");
    }
    // Unlike build, characters without a cell don't stop the check. Each problem is printed, the
    // remaining characters are still checked, and the exit status becomes 1.
    ParseCharsetText(text, &characters, &problems);
    for (const std::string& problem : problems) PrintOut("%s: %s\n", charset.c_str(), problem.c_str());
  } else {
    characters = AllSheetCharacters();
  }

  std::vector<SheetCharacter> empty, cut;
  for (const SheetCharacter& character : characters) {
    const CellInk ink = InkOf(sheet, character.code);
    if (!ink.drawn) empty.push_back(character);
    if (ink.undrawn) cut.push_back(character);
  }
  // Everything from a charset file is listed; the short list applies only to the default full set
  // without --all.
  const size_t limit = fromFile || arguments.Has("--all") ? SIZE_MAX : kShortList;
  PrintOut("%zu characters checked%s: %zu with ink, %zu empty\n", characters.size(),
           fromFile ? "" : " (all of code page 936 and printable ASCII)", characters.size() - empty.size(), empty.size());
  PrintList("empty cells (the game draws nothing for these)", empty, limit);
  PrintList("ASCII glyphs with ink in the right half (the module draws only the left half)", cut, limit);
  // Exits with 1 for any empty cell, any ASCII ink in the undrawn half, or any charset problem.
  return empty.empty() && cut.empty() && problems.empty() ? 0 : 1;
}
