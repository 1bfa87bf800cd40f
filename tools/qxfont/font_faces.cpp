// What both renderers share: which font a character is taken from, and reopening the same fonts.
#include "font_faces.h"

bool FontFaces::OpenLike(const FontFaces& other, std::string* why) { return Open(other.files_[0], other.files_[1], why); }

std::string FontFaces::Name(int font) const { return font >= 0 && font < 2 ? names_[font] : "no font"; }

GlyphRef FontFaces::Find(uint32_t codePoint, EmBox* box) const {
  const bool ascii = codePoint >= 0x21 && codePoint <= 0x7E;
  const int first = ascii && !files_[1].path.empty() ? 1 : 0;
  for (const int font : {first, 1 - first}) {
    uint32_t index = 0;
    if (FindIn(font, codePoint, &index, box)) return {font, index};
  }
  *box = EmBox();
  return {};
}
