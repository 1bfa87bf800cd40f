// qxfont build: a glyph sheet ("QX_Dat.d02") drawn from outline fonts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "command_spec.h"
#include "glyphs/glyph_sheet.h"
#include "commands.h"
#include "platform_console.h"
#include "font_faces.h"
#include "glyphs/glyph_font.h"
#include "glyphs/glyph_sheet_builder.h"
#include "progress_bar.h"
#include "sheet_render.h"
#include "text/file_helpers.h"

namespace {

#ifdef _WIN32
// On Windows a font can also be named by its installed family name, and the help text says so;
// elsewhere only files are accepted.
#define QXFONT_FONT_HELP                                                                        \
  "FONT is a font file (TrueType, OpenType or a collection) or the family name of an\n"  \
  "installed font (\"Microsoft YaHei\"); DirectWrite draws the glyphs.\n"
#else
#define QXFONT_FONT_HELP "FONT is a font file (TrueType, OpenType or a collection); FreeType draws the glyphs.\n"
#endif

// Each option entry pairs its name with whether it takes a value, so --force, --all-gbk and --clip
// are flags and the rest take a value.
const CommandSpec kSpec = {
    "build",
    "FONT [--face N] [--latin FONT [--latin-face N]] [--cell N|WxH] [--size PX [--clip]]\n"
    "       [--charset FILE | --all-gbk] [--jobs N] -o FILE [--force]",
    "Draws every character of the charset from FONT into its cell of a glyph sheet the\n"
    "module loads (\"QX_Dat.d02\"): white, with anti-aliased coverage in the alpha byte.\n"
    "Printable ASCII goes into the private row of lead byte 0xAA, in the left half of\n"
    "each cell (the half the module draws).\n"
    QXFONT_FONT_HELP
    "All glyphs share one size and one baseline; without --size the size is the largest\n"
    "at which every glyph fits its cell, and the glyph that limits it is named.\n"
    "  --charset FILE  only the characters of FILE: UTF-8 text, as `qxdict charset`\n"
    "                  writes it (first field of each line) or plain text; lines\n"
    "                  starting with # are comments. A character without a cell in\n"
    "                  the sheet (not in code page 936) is refused.\n"
    "  --all-gbk       every character of code page 936 and printable ASCII (the default)\n"
    "  --cell N|WxH    cell size in pixels (default 24: a sheet of 4560 x 3024)\n"
    "  --size PX       glyph size in pixels per em; glyphs that would not fit their\n"
    "                  cells are refused unless --clip cuts them at the cell's edge\n"
    "  --latin FONT    the font for printable ASCII (a monospaced one fits the half\n"
    "                  cells best); each font also stands in for glyphs the other lacks\n"
    "  --face N, --latin-face N   face index inside a font collection (default 0)\n"
    "  --jobs N        threads that draw (default: one per processor)\n"
    "  --out FILE, -o  the sheet to write; an existing FILE is refused unless --force;\n"
    "                  - writes it to the standard output\n"
    "Characters that neither font has keep empty cells and are listed; with --charset\n"
    "that is an error.\n",
    {{"--out", true},
     {"--force", false},
     {"--latin", true},
     {"--face", true},
     {"--latin-face", true},
     {"--cell", true},
     {"--size", true},
     {"--charset", true},
     {"--all-gbk", false},
     {"--clip", false},
     {"--jobs", true}},
    1,
    1};

// A 24-pixel cell gives the 4560 x 3024 sheet the help names: 190 columns and 126 rows of cells.
constexpr uint32_t kDefaultCell = 24;
// The game holds the whole file in memory, next to its own data, in a 32-bit process.
constexpr uint64_t kLargeSheetFile = 256u << 20;
// Caps how many characters or charset problems a message names before it adds "and N more".
constexpr size_t kListedGlyphs = 12;

// Accepts only plain digits, at most nine of them, so strtoul can't overflow before the
// comparison; an empty text, a sign or a space is refused. The limit is inclusive.
bool ParseCount(const std::string& text, uint32_t limit, uint32_t* value) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long number = std::strtoul(text.c_str(), nullptr, 10);
  if (number > limit) return false;
  *value = static_cast<uint32_t>(number);
  return true;
}

// "24" or "24x20". Sizes the module refuses are left to PlanSheet, which says why.
bool ParseCellSize(const std::string& text, uint32_t* width, uint32_t* height) {
  const size_t x = text.find_first_of("xX");
  // A single number sets both sides. The comma expression copies width into height only after
  // width has parsed.
  if (x == std::string::npos) return ParseCount(text, 1000000, width) && (*height = *width, true);
  // For "24x20", width is 24 and height is 20; "24x" or "x20" fails on its empty side.
  return ParseCount(text.substr(0, x), 1000000, width) && ParseCount(text.substr(x + 1), 1000000, height);
}

// Fractional sizes such as 20.5 are allowed, in the inclusive range 1 to 4096. The empty check is
// needed because strtod leaves end on the terminator of an empty string, which would otherwise
// pass. "nan" fails both range comparisons.
bool ParseSize(const std::string& text, double* size) {
  char* end = nullptr;
  *size = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && *size >= 1 && *size <= 4096;
}

std::string ListCharacters(const std::vector<SheetCharacter>& characters) {
  std::string list;
  for (size_t i = 0; i < characters.size() && i < kListedGlyphs; ++i) {
    list += (i ? ", " : "") + NameCharacter(characters[i]);
  }
  if (characters.size() > kListedGlyphs) list += " and " + std::to_string(characters.size() - kListedGlyphs) + " more";
  return list;
}

// Reads the whole file at once and refuses one larger than kLargestGlyphFontFile. If
// ParseCharsetText reports characters without a cell, the message names at most kListedGlyphs of
// them, each prefixed with the path, and then counts the rest.
bool ReadCharsetFile(const std::string& path, std::vector<SheetCharacter>* characters, std::string* why) {
  const int64_t size = QueryFileSize64(path.c_str());
  if (size < 0 || size > kLargestGlyphFontFile) {
    *why = path + ": cannot be read";
    return false;
  }
  std::string text(static_cast<size_t>(size), '\0');
  // The read is skipped for an empty file, where there are no bytes to fill.
  if (size > 0 && ReadFileBytes(path.c_str(), &text[0], 0, 0, static_cast<uint32_t>(size), 0) != size) {
    *why = path + ": cannot be read";
    return false;
  }
  std::vector<std::string> problems;
  if (ParseCharsetText(text, characters, &problems)) return true;
  *why = path + ": " + Counted(problems.size(), "character", "characters") +
         " without a cell in the sheet; remove them from the file"
         " (qxdict check names the dictionary entries):";
  for (size_t i = 0; i < problems.size() && i < kListedGlyphs; ++i) *why += "\n  " + path + ": " + problems[i];
  if (problems.size() > kListedGlyphs) *why += "\n  and " + std::to_string(problems.size() - kListedGlyphs) + " more";
  return false;
}

bool WriteSheet(const OutputTarget& target, const SheetGeometry& geometry, const std::vector<uint8_t>& coverage,
                std::string* why) {
  // Each pixel is white with its coverage in the alpha byte, so coverage 0x80 gives 0x80FFFFFF.
  // Coverage is indexed row by row at y * width + x.
  const std::vector<uint8_t> file = BuildGlyphFontFile(
      static_cast<uint16_t>(geometry.width), static_cast<uint16_t>(geometry.height),
      [&](uint32_t x, uint32_t y) { return 0x00FFFFFFu | uint32_t{coverage[size_t{y} * geometry.width + x]} << 24; });
  // What the module's loader refuses is never written.
  GlyphFont* loaded = CreateGlyphFontFromBytes(file.data(), file.size());
  // The built bytes go through the module's loader before any output is opened. The loaded font
  // serves only as this check and is freed at once.
  if (loaded == nullptr) {
    *why = target.path + ": the module's loader refuses the sheet built";
    return false;
  }
  FreeGlyphFont(loaded);
  // Output is opened only after the loader accepted the bytes, and the result depends on Commit
  // succeeding.
  OutputWriter writer;
  if (!writer.Open(target, why)) return false;
  writer.Write(reinterpret_cast<const char*>(file.data()), file.size());
  return writer.Commit(why);
}

}  // namespace

// Checks every option, the output target, the sheet plan and the charset before the fonts are
// opened and drawing starts, so misuse is reported early. It then renders, judges glyphs that are
// too large or missing, writes the sheet and prints two summary lines.
int RunBuildCommand(const CommandArguments& argv) {
  Arguments arguments;
  const ParseOutcome parsed = ParseArguments(kSpec, argv, &arguments);
  if (!parsed.run) return parsed.status;
  if (arguments.Has("--charset") && arguments.Has("--all-gbk")) {
    return ReportMisuse(kSpec, "choose one of --charset and --all-gbk");
  }
  // Without --latin the latin path stays empty. That empty path later keeps it out of the inputs
  // list and out of the missing-glyph message.
  FontFile main = {arguments.operands[0], 0}, latin = {arguments.Value("--latin"), 0};
  // Both face options go through one check. A face number up to 0xFFFF is accepted, and 0 is kept
  // when the option is absent.
  for (const auto& option : {std::make_pair("--face", &main), std::make_pair("--latin-face", &latin)}) {
    uint32_t face = 0;
    if (arguments.Has(option.first) && !ParseCount(arguments.Value(option.first), 0xFFFF, &face)) {
      return ReportMisuse(kSpec, std::string(option.first) + " takes a face number (0, 1, ...)");
    }
    option.second->face = static_cast<int>(face);
  }
  uint32_t cellWidth = kDefaultCell, cellHeight = kDefaultCell;
  if (arguments.Has("--cell") && !ParseCellSize(arguments.Value("--cell"), &cellWidth, &cellHeight)) {
    return ReportMisuse(kSpec, "--cell takes a size in pixels: N or WxH");
  }
  SheetRenderOptions options;
  if (arguments.Has("--size") && !ParseSize(arguments.Value("--size"), &options.size)) {
    return ReportMisuse(kSpec, "--size takes pixels per em, at least 1 (20 or 20.5)");
  }
  options.clip = arguments.Has("--clip");
  // By default there is one thread per processor, capped at 16. hardware_concurrency can return 0,
  // so the max keeps at least one thread.
  options.threads = std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
  if (arguments.Has("--jobs") &&
      (!ParseCount(arguments.Value("--jobs"), 256, &options.threads) || options.threads == 0)) {
    return ReportMisuse(kSpec, "--jobs takes a number of threads, 1 to 256");
  }
  const OutputTarget target = OutputFromArguments(arguments);
  // Every input path (font, latin font, charset) is handed to CheckOutputTarget together with the
  // target.
  std::vector<std::string> inputs = {main.path};
  if (!latin.path.empty()) inputs.push_back(latin.path);
  if (arguments.Has("--charset")) inputs.push_back(arguments.Value("--charset"));
  std::string why;
  if (!CheckOutputTarget(target, inputs, &why)) return ReportFailure(kSpec, why);

  SheetGeometry geometry;
  // PlanSheet derives the sheet's pixel size and file size from the cell size and refuses sizes
  // the module can't take. The fileSize it sets is checked again below.
  if (!PlanSheet(cellWidth, cellHeight, &geometry, &why)) return ReportFailure(kSpec, why);
  std::vector<SheetCharacter> characters;
  if (arguments.Has("--charset")) {
    if (!ReadCharsetFile(arguments.Value("--charset"), &characters, &why)) return ReportFailure(kSpec, why);
  } else {
    characters = AllSheetCharacters();
  }
  FontFaces faces;
  if (!faces.Open(main, latin, &why)) return ReportFailure(kSpec, why);

  // Timing starts before drawing, so the seconds printed also cover the checks and the write.
  const auto start = std::chrono::steady_clock::now();
  ProgressBar bar("drawing glyphs");
  options.progress = [&](size_t done, size_t total) { bar.Update(done, total); };
  SheetRender render;
  const bool rendered = RenderSheet(faces, geometry, characters, options, &render, &why);
  // The bar is finished before the result is checked, so a failure message is not printed into an
  // unfinished progress line.
  bar.Finish();
  if (!rendered) return ReportFailure(kSpec, why);

  // Two decimals are printed: a size of 20.5 appears as "20.50".
  char sizeText[32];
  std::snprintf(sizeText, sizeof sizeText, "%.2f", render.size);
  // Glyphs that don't fit their cells fail the build; with --clip the failure becomes a warning
  // and the glyphs are cut.
  if (!render.tooLarge.empty()) {
    const std::string message = Counted(render.tooLarge.size(), "glyph does", "glyphs do") +
                                " not fit their cells at " + sizeText + " pixels: " + ListCharacters(render.tooLarge);
    if (!options.clip) {
      return ReportFailure(kSpec, message + "; choose a smaller --size, a larger --cell, or --clip to cut them");
    }
    PrintErr("%s build: warning: %s; cut at their cells' edges (--clip)\n", kToolName, message.c_str());
  }
  // Missing glyphs are an error only with --charset, where every listed character was asked for;
  // with the full default set they are only a note.
  if (!render.missing.empty()) {
    const std::string message =
        Counted(render.missing.size(), "character has", "characters have") + " no glyph (or an empty one) in " +
        faces.Name(0) + (latin.path.empty() ? "" : " or " + faces.Name(1)) + ": " + ListCharacters(render.missing);
    if (arguments.Has("--charset")) {
      return ReportFailure(kSpec, message + "; choose a font that has them (or add one with --latin)");
    }
    PrintErr("%s build: note: %s; their cells stay empty\n", kToolName, message.c_str());
  }
  // The size is shown in whole MiB, rounded down by the shift; a 300.5 MiB file prints as 300 MiB.
  if (geometry.fileSize > kLargeSheetFile) {
    PrintErr("%s build: warning: the sheet is %llu MiB; the game holds all of it in memory, beside a 32 MiB atlas, "
             "in a 32-bit process\n",
             kToolName, static_cast<unsigned long long>(geometry.fileSize >> 20));
  }
  if (!WriteSheet(target, geometry, render.coverage, &why)) return ReportFailure(kSpec, why);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // snprintf cuts an over-long summary at the buffer's size rather than running past it. The same
  // buffer is reused for the second line.
  char summary[200];
  std::snprintf(summary, sizeof summary, ": %zu glyphs in a %u x %u sheet of %u x %u cells, %llu bytes (%.1f s)",
                render.drawn, geometry.width, geometry.height, geometry.cellWidth, geometry.cellHeight,
                static_cast<unsigned long long>(geometry.fileSize), seconds);
  PrintSummary(target, target.Name() + summary);
  std::snprintf(summary, sizeof summary, "size %s pixels per em, baseline %d pixels below the top of each cell",
                sizeText, render.baseline);
  // The limiting glyph is named only when RenderSheet set sizeLimit, which the help ties to runs
  // without --size.
  PrintSummary(target, summary + (render.sizeLimit.empty() ? "" : "; limited by " + render.sizeLimit));
  return 0;
}
