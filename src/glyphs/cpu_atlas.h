// The CPU copy of a font's atlas, 2048 x 4096 pixels: what atlas textures are filled from when a
// graphics API cannot write single cells into them. Rows are 2048 x bytes-per-pixel apart, so a
// one-byte-per-pixel atlas uses only the first quarter of the buffer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "glyphs/glyph_cache.h"

class GlyphSheet;

class CpuAtlas {
 public:
  static constexpr size_t kBytes = size_t{kAtlasWidth} * kAtlasHeight * 4 + 4;

  CpuAtlas() = default;
  ~CpuAtlas();
  CpuAtlas(const CpuAtlas&) = delete;
  CpuAtlas& operator=(const CpuAtlas&) = delete;

  // Zero-filled; false when the 32 MiB cannot be had.
  bool Allocate() noexcept;
  void Clear() noexcept;

  uint8_t* Pixels() { return pixels_; }
  const uint8_t* Pixels() const { return pixels_; }
  static constexpr uint32_t Pitch(uint32_t bytesPerPixel) { return kAtlasWidth * bytesPerPixel; }

  // Writes the glyph the cell holds now at the cell's place, 1 or 4 bytes per pixel.
  void WriteCell(const GlyphSheet& sheet, const GlyphCell& cell, uint32_t bytesPerPixel) noexcept;

 private:
  uint8_t* pixels_ = nullptr;
};
