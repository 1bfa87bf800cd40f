/*
 * The Linux renderer behind FontFaces: each object owns a FreeType library and up to two faces, so
 * objects never share FreeType state and each drawing thread needs its own (see OpenLike). Open
 * loads and checks the faces and builds their display names; FindIn reads a glyph's unscaled
 * outline to give its ink in ems; SetSize sets one pixel size on every open face; Render loads the
 * glyph hinted at that size and copies FreeType's 8-bit gray bitmap out. SetSize must come before
 * Render, since Render draws at the face's current size.
 */
#include "font_faces.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstring>

struct FontFaces::State {
  FT_Library library = nullptr;
  FT_Face faces[2] = {nullptr, nullptr};
};

namespace {

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Turns a FreeType error from opening a face into a message; faceCount is 0 when the file could
// not be probed, and then the face-number wording is not used.
std::string DescribeOpenError(const FontFile& file, FT_Error error, FT_Long faceCount) {
  if (error == FT_Err_Cannot_Open_Resource) return file.path + ": cannot be opened";
  if (error == FT_Err_Unknown_File_Format) return file.path + ": not a font file FreeType knows";
  if (error == FT_Err_Invalid_Argument && faceCount > 0) {
    return file.path + ": has " + std::to_string(faceCount) + " faces; face " + std::to_string(file.face) +
           " does not exist";
  }
  return file.path + ": cannot be read as a font (FreeType error " + std::to_string(error) + ")";
}

// Hinting only along y (FreeType's light mode) keeps stems crisp at small sizes without
// distorting the glyphs' shapes; embedded bitmaps are skipped since they are not anti-aliased.
constexpr FT_Int32 kRenderFlags = FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;

}  // namespace

FontFaces::FontFaces() : state_(new State) {}

FontFaces::~FontFaces() {
  for (FT_Face face : state_->faces) {
    if (face != nullptr) FT_Done_Face(face);
  }
  if (state_->library != nullptr) FT_Done_FreeType(state_->library);
}

bool FontFaces::Open(const FontFile& main, const FontFile& latin, std::string* why) {
  files_[0] = main;
  files_[1] = latin;
  if (FT_Init_FreeType(&state_->library) != 0) {
    *why = "FreeType cannot start";
    return false;
  }
  const FontFile* files[2] = {&main, latin.path.empty() ? nullptr : &latin};
  // Slot 1 stays null when there is no Latin font, so FindIn and SetSize skip it.
  for (int i = 0; i < 2; ++i) {
    if (files[i] == nullptr) continue;
    const FontFile& file = *files[i];
    FT_Face face = nullptr;
    // file.face picks the face inside a collection; for a single-face file only 0 opens.
    FT_Error error = FT_New_Face(state_->library, file.path.c_str(), file.face, &face);
    if (error != 0) {
      // Asking for face -1 tells how many faces the file has, for the message.
      FT_Face probe = nullptr;
      FT_Long count = 0;
      // Face index -1 opens no face for use, only reports num_faces, so the probe is freed at
      // once.
      if (FT_New_Face(state_->library, file.path.c_str(), -1, &probe) == 0) {
        count = probe->num_faces;
        FT_Done_Face(probe);
      }
      *why = DescribeOpenError(file, error, count);
      return false;
    }
    // Stored before the checks below so the destructor frees the face even when a check fails.
    state_->faces[i] = face;
    if (!FT_IS_SCALABLE(face)) {
      *why = file.path + ": a bitmap-only font; glyph sheets are drawn from outline fonts";
      return false;
    }
    // With the Unicode map selected, FT_Get_Char_Index in FindIn takes code points directly.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
      *why = file.path + ": has no Unicode character map";
      return false;
    }
    // Display name is the file's base name plus "(Family Style)" when the face names them.
    names_[i] = BaseName(file.path);
    if (face->family_name != nullptr) {
      names_[i] += std::string(" (") + face->family_name +
                          (face->style_name != nullptr ? std::string(" ") + face->style_name : std::string()) + ")";
    }
  }
  return true;
}

bool FontFaces::FindIn(int font, uint32_t codePoint, uint32_t* index, EmBox* box) const {
  FT_Face face = state_->faces[font];
  if (face == nullptr) return false;
  const FT_UInt glyph = FT_Get_Char_Index(face, codePoint);
  // NO_SCALE gives the outline in font units, so dividing by units_per_EM below yields ems;
  // hinting would move points and skew the box.
  if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
    return false;
  }
  const FT_Outline& outline = face->glyph->outline;
  // A glyph with no points is blank; returning false lets Find try the other font.
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || outline.n_points == 0) return false;
  FT_BBox bbox;
  // Get_BBox measures the exact outline extent, not just the control points' box.
  FT_Outline_Get_BBox(const_cast<FT_Outline*>(&outline), &bbox);
  const double em = face->units_per_EM;
  *box = {false, bbox.xMin / em, bbox.xMax / em, bbox.yMin / em, bbox.yMax / em};
  *index = glyph;
  return true;
}

bool FontFaces::SetSize(double pixelsPerEm) {
  // Char size is in 26.6 fixed point at 72 dpi, where points equal pixels: 16.5 px per em becomes
  // 1056.
  const FT_F26Dot6 size = static_cast<FT_F26Dot6>(std::lround(pixelsPerEm * 64));
  for (FT_Face face : state_->faces) {
    if (face != nullptr && FT_Set_Char_Size(face, 0, size, 72, 72) != 0) return false;
  }
  return true;
}

bool FontFaces::Render(const GlyphRef& glyph, GlyphBitmap* bitmap) const {
  if (glyph.font < 0) return false;
  FT_Face face = state_->faces[glyph.font];
  if (FT_Load_Glyph(face, glyph.index, kRenderFlags) != 0) return false;
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& source = slot->bitmap;
  // Only 8-bit gray is copied; an empty bitmap of any mode passes and yields an empty GlyphBitmap.
  if (source.pixel_mode != FT_PIXEL_MODE_GRAY && source.rows != 0 && source.width != 0) return false;
  bitmap->left = slot->bitmap_left;
  bitmap->top = slot->bitmap_top;
  bitmap->width = source.width;
  bitmap->rows = source.rows;
  // The advance is 26.6 fixed point, so 1024 means 16 pixels.
  bitmap->advance = slot->advance.x / 64.0;
  bitmap->coverage.resize(size_t{source.width} * source.rows);
  for (uint32_t y = 0; y < source.rows; ++y) {
    // Rows are copied one at a time because pitch can exceed width by padding bytes.
    const unsigned char* row = source.buffer + static_cast<ptrdiff_t>(y) * source.pitch;
    std::memcpy(bitmap->coverage.data() + size_t{y} * source.width, row, source.width);
  }
  return true;
}
