/*
 * Reads a glyph sheet file for the tool. Load first runs the module's size and header checks to
 * name a reason, then reads every byte and hands them to the module's loader; the object owns the
 * font it gets back and frees it when destroyed. The accessors and GlyphPixels dereference that
 * font, so they need a Load that returned true.
 */
#include "sheet_file.h"

#include "glyphs/glyph_font.h"
#include "sheet_grid.h"
#include "text/file_helpers.h"

SheetFile::~SheetFile() { FreeGlyphFont(font_); }

const GlyphSheet& SheetFile::sheet() const { return font_->sheet; }
uint32_t SheetFile::cellWidth() const { return font_->sheet.CellWidth(); }
uint32_t SheetFile::cellHeight() const { return font_->sheet.CellHeight(); }

bool SheetFile::Load(const std::string& path, std::string* why) {
  const int64_t size = QueryFileSize64(path.c_str());
  if (size < 0) {
    *why = path + ": cannot be read";
    return false;
  }
  uint8_t header[kSheetHeaderSize] = {};
  // An empty file is not read, and a failed read counts as zero bytes, so an unreadable or short
  // header is reported as smaller than the header.
  const int32_t headerRead = size > 0 ? ReadFileBytes(path.c_str(), header, 0, 0, sizeof header, 0) : 0;
  std::string refusal = DescribeSheetRefusal(header, headerRead < 0 ? 0 : headerRead, static_cast<uint64_t>(size));
  if (!refusal.empty()) {
    *why = path + ": " + refusal;
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (ReadFileBytes(path.c_str(), bytes.data(), 0, 0, static_cast<uint32_t>(size), 0) != static_cast<int32_t>(size)) {
    *why = path + ": cannot be read";
    return false;
  }
  font_ = CreateGlyphFontFromBytes(bytes.data(), bytes.size());
  if (font_ == nullptr) {
    *why = path + ": the module's loader refuses it (not enough memory)";
    return false;
  }
  return true;
}

std::vector<uint8_t> SheetFile::GlyphPixels(uint16_t code, uint32_t bytesPerPixel) const {
  std::vector<uint8_t> pixels(size_t{cellWidth()} * cellHeight() * bytesPerPixel, 0);
  font_->sheet.WriteGlyph(code, pixels.data(), static_cast<int32_t>(cellWidth() * bytesPerPixel), bytesPerPixel);
  return pixels;
}
