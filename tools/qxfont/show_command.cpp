// qxfont show: a picture of glyphs from a sheet, for people who would rather look than read.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/code_page_936.h"
#include "command_spec.h"
#include "commands.h"
#include "platform_console.h"
#include "glyphs/glyph_code.h"
#include "png_file.h"
#include "sheet_charset.h"
#include "sheet_file.h"
#include "sheet_grid.h"
#include "utf8.h"

namespace {

const CommandSpec kSpec = {
    "show",
    "SHEET [--chars TEXT | --page LEAD] [--scale N] [--columns N] -o PNG [--force]",
    "Writes a PNG picture of glyphs of the sheet, light on a dark background, each cell\n"
    "on a slightly lighter square. The pixels come from the module's own loader and\n"
    "pixel writer. Of an ASCII cell the module draws only the left half: the right half\n"
    "is tinted red, so ink there stands out.\n"
    "  --chars TEXT   these characters (UTF-8), in order; a line break starts a new row.\n"
    "                 A character without a cell is a red square and is named.\n"
    "  --page LEAD    all cells of one lead byte (hexadecimal, 81-FE), 16 to a row,\n"
    "                 trail bytes 40-FF; without --chars the page is B0\n"
    "  --scale N      pixels per sheet pixel (1-8, default 2)\n"
    "  --columns N    cells per row with --chars (default 16)\n"
    "  --out FILE, -o the PNG to write; an existing FILE is refused unless --force;\n"
    "                 - writes it to the standard output\n",
    {{"--out", true}, {"--force", false}, {"--chars", true}, {"--page", true}, {"--scale", true}, {"--columns", true}},
    1,
    1};

// Colours are 0xRRGGBB, the order DrawSlot builds from a pixel's red, green and blue bytes.
constexpr uint32_t kBackground = 0x1C1E22;
constexpr uint32_t kCellBackground = 0x30343A;
constexpr uint32_t kUndrawnHalf = 0x4A2C2C;
constexpr uint32_t kNoCell = 0x8A2020;
constexpr uint32_t kMargin = 8;

// One square of the picture: a sheet code, a character without a cell, or a gap.
struct Slot {
  // A gap leaves the picture's background; a character without a cell gets a full red square.
  enum Kind { kGlyph, kNoCellSlot, kGap } kind;
  uint16_t code;
};

// Draws one cell at (left, top), each sheet pixel as a scale x scale block. Ink comes from
// SheetFile::GlyphPixels in its stored blue, green, red, coverage order and is blended over the
// cell's square by its coverage, so the picture shows what the module copies, including ASCII ink
// in the undrawn half.
void DrawSlot(const SheetFile& sheet, const Slot& slot, uint32_t left, uint32_t top, uint32_t scale, RgbImage* image) {
  const uint32_t w = sheet.cellWidth(), h = sheet.cellHeight();
  if (slot.kind == Slot::kGap) return;
  if (slot.kind == Slot::kNoCellSlot) {
    image->Fill(left, top, w * scale, h * scale, kNoCell);
    return;
  }
  image->Fill(left, top, w * scale, h * scale, kCellBackground);
  if (IsAsciiRowCode(slot.code)) {
    // The undrawn half starts at w / 2, as in SheetGeometry::AsciiWidth: a 15-pixel cell tints
    // pixels 7 to 14.
    const uint32_t drawn = w / 2;
    image->Fill(left + drawn * scale, top, (w - drawn) * scale, h * scale, kUndrawnHalf);
  }
  const std::vector<uint8_t> pixels = sheet.GlyphPixels(slot.code, 4);
  for (uint32_t i = 0; i < h; ++i) {
    for (uint32_t j = 0; j < w; ++j) {
      const uint8_t* p = &pixels[(size_t{i} * w + j) * 4];
      if (p[3] == 0) continue;
      const uint32_t rgb = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
      for (uint32_t dy = 0; dy < scale; ++dy) {
        for (uint32_t dx = 0; dx < scale; ++dx) image->Blend(left + j * scale + dx, top + i * scale + dy, rgb, p[3]);
      }
    }
  }
}

// Accepts only text that is wholly a number in [low, high]. At most 8 digits are allowed, so
// strtoul's result fits in 32 bits in either base used here.
bool ParseNumber(const std::string& text, int base, uint32_t low, uint32_t high, uint32_t* value) {
  if (text.empty() || text.size() > 8) return false;
  char* end = nullptr;
  const unsigned long number = std::strtoul(text.c_str(), &end, base);
  if (*end != '\0' || number < low || number > high) return false;
  *value = static_cast<uint32_t>(number);
  return true;
}

// Twelve rows of 16 trail bytes, 0x40 to 0xFF. A trail that makes no double-byte character with
// the lead becomes a gap, so each column keeps the trail's low hex digit.
std::vector<std::vector<Slot>> PageSlots(uint32_t lead) {
  std::vector<std::vector<Slot>> rows;
  for (uint32_t trail = 0x40; trail <= 0xFF; trail += 16) {
    std::vector<Slot> row;
    for (uint32_t t = trail; t < trail + 16; ++t) {
      row.push_back(IsGbkDoubleByte(lead, t) ? Slot{Slot::kGlyph, GlyphCodeOf(lead, t)} : Slot{Slot::kGap, 0});
    }
    rows.push_back(row);
  }
  return rows;
}

// Splits the text into rows of at most `columns` slots, with a line break starting a new row;
// bytes that are not UTF-8 count as outside the code page. Blank characters leave a gap, and
// characters without a cell are named on the error stream and drawn red.
std::vector<std::vector<Slot>> TextSlots(const std::string& text, uint32_t columns) {
  std::vector<std::vector<Slot>> rows(1);
  for (size_t at = 0; at < text.size();) {
    const Utf8Char c = DecodeUtf8(text.data() + at, text.size() - at);
    at += c.length;
    if (c.codePoint == '\n') {
      rows.emplace_back();
      continue;
    }
    // The row wraps only when another slot needs room, so a line break right after a full row
    // starts one new row, not two.
    if (rows.back().size() == columns) rows.emplace_back();
    SheetCharacter character;
    const CellProblem problem = c.valid ? SheetCharacterOf(c.codePoint, &character) : CellProblem::kOutsideCodePage;
    if (problem == CellProblem::kNone) {
      rows.back().push_back({Slot::kGlyph, character.code});
    } else if (problem == CellProblem::kBlank) {
      rows.back().push_back({Slot::kGap, 0});
    } else {
      PrintErr("%s show: %s %s\n", kToolName, NameCodePoint(c.codePoint).c_str(), DescribeCellProblem(problem).c_str());
      rows.back().push_back({Slot::kNoCellSlot, 0});
    }
  }
  return rows;
}

}  // namespace

// Checks every option before touching files, then checks the output target before reading the
// sheet, so a misuse or an existing output file is refused without loading anything.
int RunShowCommand(const CommandArguments& argv) {
  Arguments arguments;
  const ParseOutcome parsed = ParseArguments(kSpec, argv, &arguments);
  if (!parsed.run) return parsed.status;
  if (arguments.Has("--chars") && arguments.Has("--page"))
    return ReportMisuse(kSpec, "choose one of --chars and --page");
  uint32_t scale = 2, columns = 16, lead = 0xB0;
  if (arguments.Has("--scale") && !ParseNumber(arguments.Value("--scale"), 10, 1, 8, &scale)) {
    return ReportMisuse(kSpec, "--scale takes 1 to 8");
  }
  if (arguments.Has("--columns") && !ParseNumber(arguments.Value("--columns"), 10, 1, 1000, &columns)) {
    return ReportMisuse(kSpec, "--columns takes 1 to 1000");
  }
  std::string page = arguments.Value("--page");
  // A 0x or 0X prefix is dropped, so 0xB0 and B0 name the same page.
  if (page.compare(0, 2, "0x") == 0 || page.compare(0, 2, "0X") == 0) page.erase(0, 2);
  if (arguments.Has("--page") && !ParseNumber(page, 16, 0x81, 0xFE, &lead)) {
    return ReportMisuse(kSpec, "--page takes a lead byte in hexadecimal, 81 to FE");
  }
  const OutputTarget target = OutputFromArguments(arguments);
  std::string why;
  if (!CheckOutputTarget(target, arguments.operands, &why)) return ReportFailure(kSpec, why);
  SheetFile sheet;
  if (!sheet.Load(arguments.operands[0], &why)) return ReportFailure(kSpec, why);

  const std::vector<std::vector<Slot>> rows =
      arguments.Has("--chars") ? TextSlots(arguments.Value("--chars"), columns) : PageSlots(lead);
  // Starts at one column, so an empty --chars still gives a picture of one empty cell's size.
  size_t widest = 1;
  for (const auto& row : rows) widest = std::max(widest, row.size());
  const uint32_t gap = 2 * scale;
  const uint32_t stepX = sheet.cellWidth() * scale + gap, stepY = sheet.cellHeight() * scale + gap;
  // For 16 x 16 cells at scale 2: the gap is 4 and the step 36, so a page of 16 columns and 12
  // rows is 16 + 576 - 4 = 588 by 16 + 432 - 4 = 444 pixels. The last gap is taken off, so only
  // the margin lies on the far side.
  const uint64_t width = 2 * kMargin + widest * stepX - gap, height = 2 * kMargin + rows.size() * stepY - gap;
  // Capped at 2^28 pixels, checked in 64 bits before the sides are narrowed to 32.
  if (width * height > (uint64_t{1} << 28))
    return ReportFailure(kSpec, "the picture would be too large; show fewer glyphs or a smaller --scale");
  RgbImage image(static_cast<uint32_t>(width), static_cast<uint32_t>(height), kBackground);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      DrawSlot(sheet, rows[r][c], kMargin + static_cast<uint32_t>(c) * stepX,
               kMargin + static_cast<uint32_t>(r) * stepY, scale, &image);
    }
  }
  std::string png;
  if (!EncodePng(image, &png, &why) || !WriteOutputBytes(target, png, &why)) return ReportFailure(kSpec, why);
  char summary[160];
  std::snprintf(summary, sizeof summary, ": %u x %u pixels, cells of %u x %u at scale %u", image.width, image.height,
                sheet.cellWidth(), sheet.cellHeight(), scale);
  std::string line = target.Name() + summary;
  // Only a page has a lead byte to report.
  if (!arguments.Has("--chars")) {
    std::snprintf(summary, sizeof summary, ", lead byte %02X, trail bytes 40-FE in rows of 16", lead);
    line += summary;
  }
  PrintSummary(target, line);
  return 0;
}
