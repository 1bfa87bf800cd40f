// How a font's atlas texture lays its pixels out: the layout follows the font texture of that font
// most recently recognised, so the atlas can be sampled the way the game samples its own texture.
// Each graphics backend keeps the current layout of each font.
#pragma once
#include <cstdint>

enum class AtlasLayout : uint32_t {
  kNone = 0,     // no font texture of the font recognised yet (sent as four bytes)
  kFourBytes,    // the sheet's four bytes per pixel (A8R8G8B8, B8G8R8A8, OpenGL's BGRA)
  kCoverage,     // the coverage byte alone: L8 under Direct3D 9, A8 under Direct3D 11
  kRedCoverage,  // the coverage byte in the red channel: R8 under Direct3D 11
};

constexpr uint32_t BytesPerPixelOf(AtlasLayout layout) {
  return layout == AtlasLayout::kCoverage || layout == AtlasLayout::kRedCoverage ? 1 : 4;
}
