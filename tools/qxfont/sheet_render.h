// Drawing the glyphs of a charset into the cells of a sheet: one size and one baseline for all of
// them, each glyph centred across its cell (an ASCII glyph across the left half of its cell).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "font_faces.h"
#include "glyphs/glyph_code.h"
#include "sheet_charset.h"
#include "sheet_grid.h"

struct SheetRenderOptions {
  double size = 0;       // pixels per em; 0 chooses the largest size at which every glyph fits
  bool clip = false;     // draw glyphs that do not fit, cut at their cell's edge
  unsigned threads = 1;  // threads that draw
  // Called as glyphs are drawn (done, total), for a progress bar.
  std::function<void(size_t, size_t)> progress;
};

struct SheetRender {
  double size = 0;
  int baseline = 0;                      // pixels from the top of every cell
  std::string sizeLimit;                 // when the size was chosen: which glyph limits it, and how
  size_t drawn = 0;                      // glyphs with ink
  std::vector<SheetCharacter> missing;   // neither font has a glyph: the cell stays empty
  std::vector<SheetCharacter> tooLarge;  // does not fit its cell at this size (drawn only if clipped)
  std::vector<uint8_t> coverage;         // width x height, top row first; empty when nothing was drawn
};

// False with the reason when the fonts cannot draw at all (nothing is drawn then). A result with
// tooLarge glyphs and no `clip` has no coverage: the caller reports them instead of writing.
bool RenderSheet(FontFaces& faces, const SheetGeometry& geometry, const std::vector<SheetCharacter>& characters,
                 const SheetRenderOptions& options, SheetRender* render, std::string* why);
