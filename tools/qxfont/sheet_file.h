// A glyph sheet file read back through the module's own loader and pixel writer, so that what the
// tool shows and checks is what the game gets.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct GlyphFont;
class GlyphSheet;

class SheetFile {
 public:
  SheetFile() = default;
  ~SheetFile();
  SheetFile(const SheetFile&) = delete;
  SheetFile& operator=(const SheetFile&) = delete;

  // False with the reason the file cannot be read or the module refuses it.
  bool Load(const std::string& path, std::string* why);
  const GlyphFont& font() const { return *font_; }
  const GlyphSheet& sheet() const;
  uint32_t cellWidth() const;
  uint32_t cellHeight() const;

  // The glyph the module copies for a code: cellWidth x cellHeight pixels, top row first, 4 bytes
  // each as stored (blue, green, red, coverage) or 1 byte (the coverage).
  std::vector<uint8_t> GlyphPixels(uint16_t code, uint32_t bytesPerPixel) const;

 private:
  GlyphFont* font_ = nullptr;
};
