#include "sheet_render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>

namespace {

struct PlannedGlyph {
  SheetCharacter character;
  GlyphRef glyph;
  EmBox box;      // unscaled ink
  uint32_t room;  // pixels across that the module draws of the cell
  GlyphBitmap bitmap;
  bool decides = false;  // drawn during the size search
};

// The ink of all glyphs around the common baseline, and whether every glyph fits across its cell.
struct InkExtent {
  int above = 0;              // rows above the baseline
  int below = 0;              // rows below it
  double widthShortfall = 1;  // smallest room / width over the glyphs (below 1: one is too wide)
};

InkExtent MeasureInk(const std::vector<PlannedGlyph*>& glyphs) {
  InkExtent extent;
  for (const PlannedGlyph* p : glyphs) {
    if (p->bitmap.Empty()) continue;
    extent.above = std::max(extent.above, p->bitmap.top);
    extent.below = std::max(extent.below, static_cast<int>(p->bitmap.rows) - p->bitmap.top);
    extent.widthShortfall = std::min(extent.widthShortfall, static_cast<double>(p->room) / p->bitmap.width);
  }
  return extent;
}

std::string Decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Draws the glyphs on as many threads as there are workers (each with fonts of its own), taking
// batches from a shared counter; the calling thread draws too and reports the progress.
bool DrawAtSize(const std::vector<FontFaces*>& workers, double size, const std::vector<PlannedGlyph*>& glyphs,
                const SheetRenderOptions* options, std::string* why) {
  for (FontFaces* faces : workers) {
    if (!faces->SetSize(size)) {
      *why = "the fonts cannot be drawn at " + Decimal(size) + " pixels";
      return false;
    }
  }
  constexpr size_t kBatch = 64;
  const size_t total = glyphs.size();
  std::atomic<size_t> next{0}, done{0};
  const auto drawBatches = [&](const FontFaces* faces, bool reports) {
    for (size_t begin; (begin = next.fetch_add(kBatch)) < total;) {
      const size_t end = std::min(total, begin + kBatch);
      for (size_t i = begin; i < end; ++i) {
        PlannedGlyph& p = *glyphs[i];
        if (!faces->Render(p.glyph, &p.bitmap)) p.glyph = GlyphRef();  // counts as missing
      }
      done += end - begin;
      if (reports && options != nullptr && options->progress) options->progress(done, total);
    }
  };
  std::vector<std::thread> threads;
  for (size_t t = 1; t < workers.size() && total > kBatch; ++t) {
    try {
      threads.emplace_back(drawBatches, workers[t], false);
    } catch (const std::system_error&) {
      break;  // the threads that did start share the work
    }
  }
  drawBatches(workers[0], true);
  for (std::thread& thread : threads) thread.join();
  if (options != nullptr && options->progress) options->progress(total, total);
  return true;
}

bool InkFits(const InkExtent& ink, int height) { return ink.above + ink.below <= height && ink.widthShortfall >= 1; }

// The glyphs that decide the size: those whose unscaled ink reaches within a pixel and a half of
// the extremes at the estimated size (rounding to pixels and hinting move an edge by less). The
// size search draws only these. Returns the estimate, in pixels per em, from the unscaled ink.
double PickDeciders(const SheetGeometry& geometry, std::vector<PlannedGlyph>& planned) {
  double top = 0, bottom = 0, across = 0;
  for (const PlannedGlyph& p : planned) {
    top = std::max(top, p.box.top);
    bottom = std::max(bottom, -p.box.bottom);
    across = std::max(across, (p.box.right - p.box.left) / p.room);
  }
  const double height = geometry.cellHeight;
  const double estimate =
      std::min(top + bottom > 0 ? height / (top + bottom) : height, across > 0 ? 1 / across : height);
  const double slack = 1.5 / estimate;  // in ems
  for (PlannedGlyph& p : planned) {
    p.decides = p.box.top >= top - slack || -p.box.bottom >= bottom - slack ||
                (p.box.right - p.box.left + slack) / p.room >= across;
  }
  return estimate;
}

// The largest size in [floor, ceiling), in 1/64 pixel and steps of 1/16, at which the deciding
// glyphs fit; `floor` itself when none does. 0 when the fonts cannot be drawn.
int SearchSize(const std::vector<FontFaces*>& workers, std::vector<PlannedGlyph>& planned, int floor, int ceiling,
               int height, std::string* why) {
  std::vector<PlannedGlyph*> deciders;
  for (PlannedGlyph& p : planned) {
    if (p.decides) deciders.push_back(&p);
  }
  const auto fits = [&](int size, bool* result) {
    if (!DrawAtSize(workers, size / 64.0, deciders, nullptr, why)) return false;
    *result = InkFits(MeasureInk(deciders), height);
    return true;
  };
  int low = floor, high = ceiling;
  while (high - low > 4) {
    const int middle = low + (high - low) / 8 * 4;
    bool fit;
    if (!fits(middle, &fit)) return 0;
    (fit ? low : high) = middle;
  }
  return low;
}

// After all glyphs were drawn at a searched size and did not fit: the glyphs at the extremes
// join the deciders. Hinting is not monotonic in the size, so a glyph left out can overtake.
void AddOffenders(std::vector<PlannedGlyph>& planned, const InkExtent& ink, int height) {
  const bool tooHigh = ink.above + ink.below > height;
  for (PlannedGlyph& p : planned) {
    if (p.bitmap.Empty()) continue;
    const int below = static_cast<int>(p.bitmap.rows) - p.bitmap.top;
    if (p.bitmap.width > p.room || (tooHigh && (p.bitmap.top == ink.above || below == ink.below))) p.decides = true;
  }
}

// Which constraint holds the size down: the joint height of all ink, or the widest glyph.
std::string DescribeLimit(const std::vector<PlannedGlyph>& planned, int height) {
  const PlannedGlyph *highest = nullptr, *lowest = nullptr, *widest = nullptr;
  for (const PlannedGlyph& p : planned) {
    if (p.bitmap.Empty()) continue;
    if (highest == nullptr || p.bitmap.top > highest->bitmap.top) highest = &p;
    if (lowest == nullptr || p.bitmap.rows - p.bitmap.top > lowest->bitmap.rows - lowest->bitmap.top) lowest = &p;
    if (widest == nullptr ||
        static_cast<double>(p.bitmap.width) / p.room > static_cast<double>(widest->bitmap.width) / widest->room) {
      widest = &p;
    }
  }
  if (highest == nullptr) return "the cell height (no glyph has ink)";
  const double down = static_cast<double>(highest->bitmap.top + lowest->bitmap.rows - lowest->bitmap.top) / height;
  const double across = static_cast<double>(widest->bitmap.width) / widest->room;
  if (down >= across) {
    return "the height from the top of " + NameCharacter(highest->character) + " to the bottom of " +
           NameCharacter(lowest->character);
  }
  return "the width of " + NameCharacter(widest->character) +
         (IsAsciiRowCode(widest->character.code) ? " in the left half of its cell" : "");
}

}  // namespace

bool RenderSheet(FontFaces& faces, const SheetGeometry& geometry, const std::vector<SheetCharacter>& characters,
                 const SheetRenderOptions& options, SheetRender* render, std::string* why) {
  std::vector<PlannedGlyph> planned;
  planned.reserve(characters.size());
  for (const SheetCharacter& character : characters) {
    EmBox box;
    const GlyphRef glyph = faces.Find(character.codePoint, &box);
    if (glyph.font < 0) {
      render->missing.push_back(character);
      continue;
    }
    const uint32_t room = IsAsciiRowCode(character.code) ? geometry.AsciiWidth() : geometry.cellWidth;
    planned.push_back({character, glyph, box, room, GlyphBitmap(), false});
  }

  const int height = static_cast<int>(geometry.cellHeight);
  const bool chooseSize = options.size <= 0;
  int size = chooseSize ? 0 : static_cast<int>(std::lround(options.size * 64));  // 1/64 pixel
  // The answer lies near the estimate from the unscaled ink: the search starts in a bracket two
  // pixels below it to a pixel above, and falls back to all sizes down to one pixel.
  const double estimate = chooseSize ? PickDeciders(geometry, planned) : 0;
  int ceiling = static_cast<int>(std::ceil(std::min(estimate * 1.05 + 1, 4096.0) * 16)) * 4;
  int floor = std::max(64, static_cast<int>(estimate - 2) * 64);
  std::vector<PlannedGlyph*> all;
  for (PlannedGlyph& p : planned) all.push_back(&p);
  std::vector<std::unique_ptr<FontFaces>> helpers;
  std::vector<FontFaces*> workers = {&faces};
  for (unsigned t = 1; t < options.threads && planned.size() > 1000; ++t) {
    helpers.emplace_back(new FontFaces);
    if (!helpers.back()->OpenLike(faces, why)) return false;
    workers.push_back(helpers.back().get());
  }
  InkExtent ink;
  for (;;) {
    if (chooseSize && (size = SearchSize(workers, planned, floor, ceiling, height, why)) == 0) return false;
    if (!DrawAtSize(workers, size / 64.0, all, &options, why)) return false;
    ink = MeasureInk(all);
    if (!chooseSize || InkFits(ink, height) || size <= 64) break;
    // Either the bracket was too high or a glyph left out of the search reached further (hinting
    // is not monotonic in the size): the glyphs at the extremes join, and the search goes on below.
    AddOffenders(planned, ink, height);
    ceiling = size;
    floor = size == floor ? 64 : floor;
  }
  render->size = size / 64.0;
  if (chooseSize) render->sizeLimit = DescribeLimit(planned, height);
  // The ink of all glyphs together is centred in the cell height; whatever does not fit at a size
  // given by hand overhangs equally at top and bottom.
  render->baseline = ink.above + (height - ink.above - ink.below) / 2;

  struct Placement {
    const PlannedGlyph* glyph;
    int x, y;
  };
  std::vector<Placement> placements;
  for (PlannedGlyph& p : planned) {
    if (p.glyph.font < 0) {
      render->missing.push_back(p.character);
      continue;
    }
    if (p.bitmap.Empty()) continue;
    const int room = static_cast<int>(p.room);
    const int width = static_cast<int>(p.bitmap.width);
    // The pen is placed so that the advance is centred; ink that would leave the cell at one
    // side is moved in, which is not clipping as long as the glyph is narrower than the room.
    int x = static_cast<int>(std::lround((room - p.bitmap.advance) / 2)) + p.bitmap.left;
    x = std::max(0, std::min(x, room - width));
    const int y = render->baseline - p.bitmap.top;
    if (width > room || y < 0 || y + static_cast<int>(p.bitmap.rows) > height) render->tooLarge.push_back(p.character);
    placements.push_back({&p, x, y});
  }
  std::sort(render->missing.begin(), render->missing.end(),
            [](const SheetCharacter& a, const SheetCharacter& b) { return a.codePoint < b.codePoint; });
  if (!render->tooLarge.empty() && chooseSize) {
    *why = "cells of " + std::to_string(geometry.cellWidth) + " x " + std::to_string(geometry.cellHeight) +
           " pixels are too small for these glyphs at any size";
    return false;
  }
  if (!render->tooLarge.empty() && !options.clip) return true;

  render->coverage.assign(size_t{geometry.width} * geometry.height, 0);
  for (const Placement& placement : placements) {
    const PlannedGlyph& p = *placement.glyph;
    SheetCell cell;
    if (!SheetCellOf(p.character.code, &cell)) continue;
    const size_t cellX = size_t{cell.column} * geometry.cellWidth;
    const size_t cellY = size_t{cell.row} * geometry.cellHeight;
    for (uint32_t i = 0; i < p.bitmap.rows; ++i) {
      const int y = placement.y + static_cast<int>(i);
      if (y < 0 || y >= height) continue;
      uint8_t* out = render->coverage.data() + (cellY + y) * geometry.width + cellX;
      const uint8_t* in = p.bitmap.coverage.data() + size_t{i} * p.bitmap.width;
      for (uint32_t j = 0; j < p.bitmap.width; ++j) {
        const int x = placement.x + static_cast<int>(j);
        if (x >= 0 && x < static_cast<int>(p.room)) out[x] = in[j];
      }
    }
    ++render->drawn;
  }
  return true;
}
