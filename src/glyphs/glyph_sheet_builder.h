// Building glyph font files in memory, for fixture data and the sheet tools: a sheet whose cells
// can encode their own code lets a test tell which glyph landed where.
//
// File layout: an 18-byte header (an uncompressed 32-bit image header: byte 2 = 2, bytes 12-13 the
// width and 14-15 the height, little-endian, byte 16 = 32, byte 17 = 8), then width x height pixels
// of 4 bytes, bottom row first. A pixel is stored as the little-endian value the callback returns:
// bytes 0-2 blue, green, red as the Direct3D 9 atlas reads them, byte 3 the coverage.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "glyphs/glyph_code.h"

// x and y count from the sheet's top-left corner.
using SheetPixelFn = std::function<uint32_t(uint32_t x, uint32_t y)>;
std::vector<uint8_t> BuildGlyphFontFile(uint16_t width, uint16_t height, const SheetPixelFn& pixelAt);

// The pixel of glyph `code` at row i, column j of its cell (the same for every cell size).
using GlyphPixelFn = std::function<uint32_t(uint16_t code, uint32_t i, uint32_t j)>;
// A sheet of 190 x 126 cells of the given size; pixels outside the grid are zero.
std::vector<uint8_t> BuildGlyphFontFileFromCells(uint16_t cellWidth, uint16_t cellHeight,
                                                 const GlyphPixelFn& pixelOf);

// A pixel that tells where it came from: code in bytes 0-1, the row in byte 2, and in byte 3 (the
// coverage) the column mixed with the code's lead byte, so a one-byte write is checkable too.
uint32_t SelfDescribingGlyphPixel(uint16_t code, uint32_t i, uint32_t j);
