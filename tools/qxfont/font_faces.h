// The fonts a sheet is drawn from: the main font and an optional second one for Latin letters.
// Glyphs are drawn white on nothing: the bitmaps hold 8-bit anti-aliased coverage. Drawn by
// FreeType on Linux (font_faces_freetype.cpp) and by DirectWrite on Windows
// (font_faces_directwrite.cpp), which also finds installed fonts by their family name.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct FontFile {
  std::string path;  // a font file; on Windows also the family name of an installed font
  int face = 0;      // index of the face inside a collection (.ttc)
};

// A glyph of one of the fonts.
struct GlyphRef {
  int font = -1;  // 0 main, 1 Latin; -1: neither font has the character
  uint32_t index = 0;
};

// Ink box of an unscaled glyph, in ems, y up from the baseline.
struct EmBox {
  bool empty = true;  // no outline at all (a blank glyph)
  double left = 0, right = 0, bottom = 0, top = 0;
};

struct GlyphBitmap {
  int left = 0;  // ink's left edge from the pen position, pixels
  int top = 0;   // ink's top edge above the baseline, pixels
  uint32_t width = 0;
  uint32_t rows = 0;
  double advance = 0;             // pixels
  std::vector<uint8_t> coverage;  // rows x width, top row first

  bool Empty() const { return width == 0 || rows == 0; }
};

class FontFaces {
 public:
  FontFaces();
  ~FontFaces();
  FontFaces(const FontFaces&) = delete;
  FontFaces& operator=(const FontFaces&) = delete;

  // Opens the main font and, when latin.path is not empty, the Latin font. False with the reason.
  bool Open(const FontFile& main, const FontFile& latin, std::string* why);
  // The same fonts once more: each thread that draws has a FontFaces of its own (FreeType's
  // objects serve one thread at a time).
  bool OpenLike(const FontFaces& other, std::string* why);
  std::string Name(int font) const;

  // Printable ASCII comes from the Latin font when there is one; any other character from the
  // main font. A character the preferred font lacks is taken from the other one, and so is one
  // the preferred font maps to an empty glyph (some fonts do, for symbols they never drew).
  // Neither: font -1. `box` receives the unscaled ink of the glyph found.
  GlyphRef Find(uint32_t codePoint, EmBox* box) const;
  // All glyphs are drawn at one size (pixels per em) until the next SetSize.
  bool SetSize(double pixelsPerEm);
  bool Render(const GlyphRef& glyph, GlyphBitmap* bitmap) const;

 private:
  // The renderer's part of Find: the glyph of the character in one font (0 main, 1 Latin) and
  // its unscaled ink; false when there is no such font, the font lacks the character or maps it
  // to an empty glyph.
  bool FindIn(int font, uint32_t codePoint, uint32_t* index, EmBox* box) const;

  struct State;  // the renderer's objects
  std::unique_ptr<State> state_;
  FontFile files_[2];
  std::string names_[2];
};
