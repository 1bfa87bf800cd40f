// Data sizes by format: every row of every table, the formats just outside them, and sizes that
// do not fit 32 bits.
#include <gtest/gtest.h>

#include "textures/texture_data_size.h"

namespace {

// Sizes for a 64 x 32 texture (W x H = 2048), so each row's factor shows directly.
constexpr uint32_t kW = 64, kH = 32, kArea = kW * kH;

TEST(TextureDataSize, Direct3D9) {
  const struct {
    uint32_t format, size;
  } rows[] = {
      {21, kArea * 4}, {22, kArea * 4}, {34, kArea * 4}, {64, kArea * 4},
      {23, kArea * 2}, {26, kArea * 2}, {51, kArea * 2}, {60, kArea * 2},
      {28, kArea},     {50, kArea},     {113, kArea * 8}, {116, kArea * 16},
      {FourCC('D', 'X', 'T', '1'), kArea / 2},
      {FourCC('D', 'X', 'T', '2'), kArea}, {FourCC('D', 'X', 'T', '3'), kArea},
      {FourCC('D', 'X', 'T', '4'), kArea}, {FourCC('D', 'X', 'T', '5'), kArea},
      {20, 0}, {25, 0}, {32, 0}, {0, 0}, {FourCC('D', 'X', 'T', '6'), 0},  // R8G8B8, A1R5G5B5, A8B8G8R8...
  };
  for (const auto& row : rows) {
    EXPECT_EQ(D3d9DataSize(row.format, kW, kH, D3d9DataKind::kTextureLevel), row.size) << row.format;
    EXPECT_EQ(D3d9DataSize(row.format, kW, kH, D3d9DataKind::kSurface), row.size) << row.format;
  }
  EXPECT_EQ(D3d9DataSize(FourCC('A', 'T', 'I', '2'), kW, kH, D3d9DataKind::kTextureLevel), kArea);
  EXPECT_EQ(D3d9DataSize(FourCC('A', 'T', 'I', '2'), kW, kH, D3d9DataKind::kSurface), 0u);
  // DXT1 halves the product, rounded down: 3 x 3 is 4 bytes.
  EXPECT_EQ(D3d9DataSize(FourCC('D', 'X', 'T', '1'), 3, 3, D3d9DataKind::kTextureLevel), 4u);
  // A size past 32 bits is refused rather than wrapped to a small one.
  EXPECT_EQ(D3d9DataSize(116, 65536, 4096, D3d9DataKind::kTextureLevel), 0u);
  EXPECT_EQ(D3d9DataSize(116, 0xFFFFFFFF, 0xFFFFFFFF, D3d9DataKind::kTextureLevel), 0u);
  EXPECT_EQ(D3d9DataSize(21, 32768, 32767, D3d9DataKind::kTextureLevel), 32768u * 32767 * 4);
}

TEST(TextureDataSize, Direct3D11CreationAndUpdate) {
  const struct {
    uint32_t format, creation, update;
  } rows[] = {
      {27, kArea * 4, kArea * 4}, {28, kArea * 4, kArea * 4}, {29, kArea * 4, kArea * 4},
      {30, kArea * 4, kArea * 4}, {87, kArea * 4, kArea * 4}, {91, kArea * 4, kArea * 4},
      {93, kArea * 4, kArea * 4},
      {49, kArea * 2, 0},  // R8G8_UNORM at creation only
      {54, 0, kArea * 2},  // R16_FLOAT at unmap and update only
      {10, 0, kArea * 8},  // R16G16B16A16_FLOAT at unmap and update only
      {70, kArea / 2, kArea / 2}, {71, kArea / 2, kArea / 2}, {72, kArea / 2, kArea / 2},
      {61, kArea, kArea}, {65, kArea, kArea}, {74, kArea, kArea}, {75, kArea, kArea},
      {76, kArea, kArea}, {77, kArea, kArea}, {78, kArea, kArea}, {82, kArea, kArea}, {83, kArea, kArea},
      {0, 0, 0}, {2, 0, 0}, {73, 0, 0}, {80, 0, 0}, {88, 0, 0}, {92, 0, 0}, {98, 0, 0},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(D3d11CreationDataSize(row.format, kW, kH), row.creation) << row.format;
    EXPECT_EQ(D3d11UpdateDataSize(row.format, kW, kH), row.update) << row.format;
  }
}

// How far the runtime reads: whole rows at the caller's pitch, the last row only as far as it goes.
TEST(TextureDataSize, Direct3D11ExtentFollowsThePitch) {
  const struct {
    uint32_t format, width, height, pitch, extent;
  } rows[] = {
      {28, 64, 32, 256, 64 * 32 * 4},       // tight rows: the data size
      {28, 64, 32, 300, 31 * 300 + 256},    // wide rows: past the data size
      {87, 1, 1, 4, 4},
      {61, 64, 32, 64, 64 * 32},
      {65, 10, 3, 16, 2 * 16 + 10},
      {49, 8, 2, 16, 32}, {54, 8, 2, 16, 32}, {10, 8, 2, 64, 128},
      {71, 64, 32, 128, 8 * 128},           // BC1: 8 rows of 16 blocks of 8 bytes
      {71, 6, 6, 16, 16 + 16},              // partial blocks count whole
      {77, 64, 32, 256, 8 * 256},           // BC3: 16 bytes a block
      {83, 64, 32, 300, 7 * 300 + 256},
      {28, 0, 32, 256, 0}, {28, 64, 0, 256, 0},
      {2, 64, 32, 1024, 0},                 // not listed
      {28, 65536, 65536, 0x40000, 0},       // past 32 bits
  };
  for (const auto& row : rows) {
    EXPECT_EQ(D3d11DataExtent(row.format, row.width, row.height, row.pitch), row.extent)
        << row.format << " " << row.width << "x" << row.height << " pitch " << row.pitch;
  }
}

TEST(TextureDataSize, OpenGLImageAndSubImage) {
  constexpr uint32_t kUByte = 0x1401, kUShort = 0x1403, k565 = 0x8363, k4444 = 0x8364, k5551 = 0x8365;
  const struct {
    uint32_t format, type, bytesPerPixel;
    bool subImage;
  } rows[] = {
      {0x1906, kUByte, 1, true},  {0x1909, kUByte, 1, true}, {0x190A, kUByte, 2, true},
      {0x1907, kUByte, 3, true},  {0x1907, k565, 2, true},   {0x1907, k4444, 2, false},
      {0x1908, kUByte, 4, true},  {0x1908, kUShort, 8, true}, {0x1908, k4444, 2, false},
      {0x1908, k5551, 2, false},  {0x80E1, kUByte, 4, false},
      {0x1903, kUByte, 0, false},  // GL_RED
      {0x1908, 0x1406, 0, false},  // GL_RGBA / GL_FLOAT
      {0x80E1, k5551, 0, false},   {0x1906, kUShort, 0, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.format << " " << row.type);
    const GlDataSize image = GlImageDataSize(row.format, row.type, kW, kH);
    EXPECT_EQ(image.size, kArea * row.bytesPerPixel);
    EXPECT_EQ(image.pitch, kW * row.bytesPerPixel);
    const GlDataSize sub = GlSubImageDataSize(row.format, row.type, kW, kH);
    EXPECT_EQ(sub.size, row.subImage ? kArea * row.bytesPerPixel : 0);
  }
  const GlDataSize bgra = GlImageDataSize(0x80E1, kUByte, 256, 256);
  EXPECT_EQ(bgra.size, 262144u);
  EXPECT_EQ(bgra.pitch, 1024u);
  EXPECT_EQ(GlImageDataSize(0x1908, kUByte, -1, 16).size, 0u);
  EXPECT_EQ(GlImageDataSize(0x1908, kUByte, 16, -1).size, 0u);
  EXPECT_EQ(GlImageDataSize(0x1908, kUShort, 0x7FFFFFFF, 0x7FFFFFFF).size, 0u);
}

TEST(TextureDataSize, OpenGLCompressed) {
  const GlDataSize dxt1 = GlCompressedDataSize(0x83F1, 256, 256);
  EXPECT_EQ(dxt1.pitch, 128u);
  EXPECT_EQ(dxt1.size, 32768u);
  const GlDataSize odd = GlCompressedDataSize(0x83F1, 5, 4);  // the pitch rounds down per row
  EXPECT_EQ(odd.pitch, 2u);
  EXPECT_EQ(odd.size, 8u);
  const GlDataSize dxt5 = GlCompressedDataSize(0x83F3, 256, 128);
  EXPECT_EQ(dxt5.pitch, 256u);
  EXPECT_EQ(dxt5.size, 32768u);
  for (uint32_t unlisted : {0x83F0u, 0x83F2u, 0x8C4Cu, 0u}) EXPECT_EQ(GlCompressedDataSize(unlisted, 256, 256).size, 0u);
  EXPECT_EQ(GlCompressedDataSize(0x83F3, -4, 4).size, 0u);
}

}  // namespace
