/*
 * Computes how many bytes of texel data a texture call covers, from the format number, the size
 * and, for OpenGL, the pixel type. Most APIs use tables that give bytes per pixel as a fraction,
 * with half a byte for BC1/DXT1. Lookups scan a table linearly, and an unlisted format or a result
 * over 32 bits gives 0. The Direct3D 11 creation and update sizes check a small table of their own
 * first, then a shared one. D3d11DataExtent instead uses per-block layouts and the caller's row
 * pitch. The OpenGL rows pair a format with a type and mark which pairs also count for sub-image
 * updates.
 */
#include "textures/texture_data_size.h"

#include <cstddef>

namespace {

// Bytes per pixel as a fraction: block-compressed formats have half a byte or one byte per pixel.
struct SizeRow {
  uint32_t format;
  uint32_t numerator;
  uint32_t denominator;
};

// W x H x numerator / denominator, or 0 when it does not fit 32 bits.
uint32_t Scaled(uint32_t width, uint32_t height, uint32_t numerator, uint32_t denominator) {
  const uint64_t area = uint64_t{width} * height;
  // Bounding the area first keeps area × numerator within 64 bits for the numerators used here,
  // which are at most 16.
  if (area > uint64_t{UINT32_MAX} * denominator) return 0;
  // Division truncates: DXT1 at 256 × 256 gives 65,536 × 1 / 2 = 32,768 bytes, but at 1 × 1 it
  // gives 0, which reads the same as no size.
  const uint64_t size = area * numerator / denominator;
  return size > UINT32_MAX ? 0 : static_cast<uint32_t>(size);
}

template <size_t N>
uint32_t SizeFromRows(const SizeRow (&rows)[N], uint32_t format, uint32_t width, uint32_t height) {
  // Linear scan; the first row with a matching format wins.
  for (const SizeRow& row : rows) {
    if (row.format == format) return Scaled(width, height, row.numerator, row.denominator);
  }
  return 0;
}

constexpr uint32_t kFourCcAti2 = FourCC('A', 'T', 'I', '2');

// Keyed by D3DFORMAT numbers; the DXT and ATI2 rows store four-character codes as their format
// values.
const SizeRow kD3d9[] = {
    {21, 4, 1}, {22, 4, 1}, {34, 4, 1}, {64, 4, 1},  // A8R8G8B8 X8R8G8B8 G16R16 V16U16
    {23, 2, 1}, {26, 2, 1}, {51, 2, 1}, {60, 2, 1},  // R5G6B5 A4R4G4B4 A8L8 V8U8
    {28, 1, 1}, {50, 1, 1},                          // A8 L8
    {113, 8, 1},                                     // A16B16G16R16F
    {116, 16, 1},                                    // A32B32G32R32F
    {FourCC('D', 'X', 'T', '1'), 1, 2},
    {FourCC('D', 'X', 'T', '2'), 1, 1}, {FourCC('D', 'X', 'T', '3'), 1, 1},
    {FourCC('D', 'X', 'T', '4'), 1, 1}, {FourCC('D', 'X', 'T', '5'), 1, 1},
    {kFourCcAti2, 1, 1},
};

// Rows both Direct3D 11 tables share; each table adds its own few.
const SizeRow kD3d11Common[] = {
    {27, 4, 1}, {28, 4, 1}, {29, 4, 1}, {30, 4, 1}, {87, 4, 1}, {91, 4, 1}, {93, 4, 1},  // 8-bit RGBA/BGRA
    {70, 1, 2}, {71, 1, 2}, {72, 1, 2},                                                  // BC1
    {61, 1, 1}, {65, 1, 1},                                                              // R8 A8
    {74, 1, 1}, {75, 1, 1}, {76, 1, 1}, {77, 1, 1}, {78, 1, 1}, {82, 1, 1}, {83, 1, 1},  // BC2 BC3 BC5
};
// Checked before the common table: R8G8_UNORM has a size only at creation, and the two float
// formats only on update.
const SizeRow kD3d11CreationOnly[] = {{49, 2, 1}};              // R8G8_UNORM
const SizeRow kD3d11UpdateOnly[] = {{54, 2, 1}, {10, 8, 1}};  // R16_FLOAT, R16G16B16A16_FLOAT

// The memory layout of the Direct3D 11 table formats: bytes per pixel, or per 4 x 4 block.
struct BlockRow {
  uint32_t format;
  uint32_t blockSize;  // 1 for pixels, 4 for compressed blocks
  uint32_t bytesPerBlock;
};
// Here BC1 takes 8 bytes per 4 × 4 block and BC2, BC3 and BC5 take 16, so partial blocks at the
// edges round up.
const BlockRow kD3d11Blocks[] = {
    {27, 1, 4}, {28, 1, 4}, {29, 1, 4}, {30, 1, 4}, {87, 1, 4}, {91, 1, 4}, {93, 1, 4},
    {49, 1, 2}, {54, 1, 2}, {10, 1, 8}, {61, 1, 1}, {65, 1, 1},
    {70, 4, 8}, {71, 4, 8}, {72, 4, 8},
    {74, 4, 16}, {75, 4, 16}, {76, 4, 16}, {77, 4, 16}, {78, 4, 16}, {82, 4, 16}, {83, 4, 16},
};

constexpr uint32_t kGlUnsignedByte = 0x1401, kGlUnsignedShort = 0x1403;
constexpr uint32_t kGlAlpha = 0x1906, kGlRgb = 0x1907, kGlRgba = 0x1908, kGlLuminance = 0x1909,
                   kGlLuminanceAlpha = 0x190A, kGlBgra = 0x80E1;
constexpr uint32_t kGl565 = 0x8363, kGl4444 = 0x8364, kGl5551 = 0x8365;

struct GlRow {
  uint32_t format;
  uint32_t type;
  uint32_t bytesPerPixel;
  bool subImage;  // also listed for glTexSubImage2D
};

const GlRow kGlImage[] = {
    {kGlAlpha, kGlUnsignedByte, 1, true},          {kGlLuminance, kGlUnsignedByte, 1, true},
    {kGlLuminanceAlpha, kGlUnsignedByte, 2, true}, {kGlRgb, kGlUnsignedByte, 3, true},
    {kGlRgb, kGl565, 2, true},                     {kGlRgb, kGl4444, 2, false},
    {kGlRgba, kGlUnsignedByte, 4, true},           {kGlRgba, kGlUnsignedShort, 8, true},
    {kGlRgba, kGl4444, 2, false},                  {kGlRgba, kGl5551, 2, false},
    {kGlBgra, kGlUnsignedByte, 4, false},
};

GlDataSize GlSize(uint32_t format, uint32_t type, int32_t width, int32_t height, bool subImage) {
  // Negative sizes are rejected before the unsigned casts below, which would turn them into huge
  // values.
  if (width < 0 || height < 0) return GlDataSize{0, 0};
  for (const GlRow& row : kGlImage) {
    if (row.format != format || row.type != type || (subImage && !row.subImage)) continue;
    // One row's bytes with no padding added: GL_RGB with unsigned bytes at width 5 gives 15.
    const uint64_t pitch = uint64_t(width) * row.bytesPerPixel;
    const uint32_t size = Scaled(uint32_t(width), uint32_t(height), row.bytesPerPixel, 1);
    // A zero width or height gives size 0 and so reports no data at all, pitch included.
    if (pitch > UINT32_MAX || size == 0) return GlDataSize{0, 0};
    return GlDataSize{size, static_cast<uint32_t>(pitch)};
  }
  return GlDataSize{0, 0};
}

}  // namespace

uint32_t D3d9DataSize(uint32_t format, uint32_t width, uint32_t height, D3d9DataKind kind) noexcept {
  // ATI2 has a size for the other data kinds but not for a surface.
  if (format == kFourCcAti2 && kind == D3d9DataKind::kSurface) return 0;
  return SizeFromRows(kD3d9, format, width, height);
}

uint32_t D3d11CreationDataSize(uint32_t format, uint32_t width, uint32_t height) noexcept {
  const uint32_t size = SizeFromRows(kD3d11CreationOnly, format, width, height);
  return size != 0 ? size : SizeFromRows(kD3d11Common, format, width, height);
}

uint32_t D3d11UpdateDataSize(uint32_t format, uint32_t width, uint32_t height) noexcept {
  const uint32_t size = SizeFromRows(kD3d11UpdateOnly, format, width, height);
  return size != 0 ? size : SizeFromRows(kD3d11Common, format, width, height);
}

uint32_t D3d11DataExtent(uint32_t format, uint32_t width, uint32_t height, uint32_t pitch) noexcept {
  for (const BlockRow& row : kD3d11Blocks) {
    if (row.format != format) continue;
    // Rows and row bytes round up to whole blocks: BC1 at width 10 gives 3 blocks × 8 = 24 bytes
    // per row.
    const uint64_t rows = (uint64_t{height} + row.blockSize - 1) / row.blockSize;
    const uint64_t rowBytes = (uint64_t{width} + row.blockSize - 1) / row.blockSize * row.bytesPerBlock;
    // Returning here also keeps rows - 1 from wrapping below zero when the height is 0.
    if (rows == 0 || rowBytes == 0) return 0;
    // The last row counts only its own bytes, not a full pitch: BC3 at 8 × 8 with pitch 64 gives 2
    // rows, 32 row bytes, and an extent of 64 + 32 = 96.
    const uint64_t extent = (rows - 1) * pitch + rowBytes;
    return extent > UINT32_MAX ? 0 : static_cast<uint32_t>(extent);
  }
  return 0;
}

GlDataSize GlImageDataSize(uint32_t format, uint32_t type, int32_t width, int32_t height) noexcept {
  return GlSize(format, type, width, height, false);
}

GlDataSize GlSubImageDataSize(uint32_t format, uint32_t type, int32_t width, int32_t height) noexcept {
  return GlSize(format, type, width, height, true);
}

GlDataSize GlCompressedDataSize(uint32_t format, int32_t width, int32_t height) noexcept {
  constexpr uint32_t kDxt1 = 0x83F1, kDxt5 = 0x83F3;
  if (width < 0 || height < 0 || (format != kDxt1 && format != kDxt5)) return GlDataSize{0, 0};
  // DXT1 keys its rows at half a byte per pixel, rounded down per row, not per image.
  const uint32_t pitch = format == kDxt1 ? uint32_t(width) / 2 : uint32_t(width);
  // DXT5 at 64 × 64 gives pitch 64 and size 4,096; DXT1 at 7 × 4 gives pitch 3 and size 12.
  const uint32_t size = Scaled(pitch, uint32_t(height), 1, 1);
  // A pitch is reported only alongside a nonzero size.
  return GlDataSize{size, size == 0 ? 0 : pitch};
}
