// How many bytes a texture's data occupies, by graphics API and pixel format. Formats are the APIs'
// own numbers (D3DFORMAT, DXGI_FORMAT, GL enums). A format no table lists has size 0: such data is
// never keyed nor replaced. So is a size that does not fit 32 bits.
#pragma once
#include <cstdint>

// Direct3D 9. ATI2 counts for texture levels only, not for surfaces.
enum class D3d9DataKind { kTextureLevel, kSurface };
uint32_t D3d9DataSize(uint32_t format, uint32_t width, uint32_t height, D3d9DataKind kind) noexcept;

// Direct3D 11: textures created with initial data, and textures unmapped or updated.
uint32_t D3d11CreationDataSize(uint32_t format, uint32_t width, uint32_t height) noexcept;
uint32_t D3d11UpdateDataSize(uint32_t format, uint32_t width, uint32_t height) noexcept;
// How far the runtime reads from the start of one such subresource's data when its rows (rows of
// 4 x 4 blocks for compressed formats) lie `pitch` bytes apart: the last row starts (rows - 1)
// pitches in. It can exceed the data size of the tables above when the pitch is wider than a row.
// 0 for formats neither table lists and for extents that do not fit 32 bits.
uint32_t D3d11DataExtent(uint32_t format, uint32_t width, uint32_t height, uint32_t pitch) noexcept;

// OpenGL: the size and the row pitch the key uses. Negative widths or heights give size 0.
struct GlDataSize {
  uint32_t size;
  uint32_t pitch;
};
GlDataSize GlImageDataSize(uint32_t format, uint32_t type, int32_t width, int32_t height) noexcept;
GlDataSize GlSubImageDataSize(uint32_t format, uint32_t type, int32_t width, int32_t height) noexcept;
// glCompressedTexImage2D(ARB): the internal format; glCompressedTexSubImage2DARB: the format.
GlDataSize GlCompressedDataSize(uint32_t format, int32_t width, int32_t height) noexcept;

constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
