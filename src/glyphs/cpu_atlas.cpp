#include "glyphs/cpu_atlas.h"

#include <cstdlib>
#include <cstring>

#include "glyphs/glyph_sheet.h"

CpuAtlas::~CpuAtlas() { std::free(pixels_); }

bool CpuAtlas::Allocate() noexcept {
  if (pixels_ == nullptr) pixels_ = static_cast<uint8_t*>(std::calloc(kBytes, 1));
  return pixels_ != nullptr;
}

void CpuAtlas::Clear() noexcept {
  if (pixels_ != nullptr) std::memset(pixels_, 0, kBytes);
}

void CpuAtlas::WriteCell(const GlyphSheet& sheet, const GlyphCell& cell, uint32_t bytesPerPixel) noexcept {
  if (pixels_ == nullptr || (bytesPerPixel != 1 && bytesPerPixel != 4)) return;
  // Read the code once: a drain may write a cell outside the lock while a lookup reassigns it.
  const uint16_t code = cell.code;
  uint8_t* at = pixels_ + (size_t{cell.y} * kAtlasWidth + cell.x) * bytesPerPixel;
  sheet.WriteGlyph(code, at, static_cast<int32_t>(Pitch(bytesPerPixel)), bytesPerPixel);
}
