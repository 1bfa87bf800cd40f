// What the qxfont tests share: running the built tool (its path comes in as QXFONT_PATH) and
// reading a sheet back through the module's own loader and pixel writer.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "glyphs/glyph_font.h"
#include "run_tool.h"

inline ToolRun RunQxfont(const std::vector<std::string>& arguments) { return RunTool(QXFONT_PATH, arguments); }

struct FontDeleter {
  void operator()(GlyphFont* font) const { FreeGlyphFont(font); }
};
using FontPtr = std::unique_ptr<GlyphFont, FontDeleter>;

// The sheet as the module loads it; null when the module refuses it.
FontPtr LoadSheet(const std::string& path);

// The glyph the module draws for a character (UTF-16 unit or printable ASCII), as it copies it
// into an atlas: one byte of coverage per pixel, top row first.
struct GlyphImage {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> coverage;
  // Ink's extent: first and last inked column and row, -1 when there is none.
  int left = -1, right = -1, top = -1, bottom = -1;

  bool HasInk() const { return left >= 0; }
};
GlyphImage ModuleGlyph(GlyphFont* font, uint16_t code);

// The glyph code of a BMP character in code page 936, or of printable ASCII.
uint16_t CodeOf(uint32_t codePoint);
