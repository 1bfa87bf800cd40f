// The 128-byte header of a dumped texture file: a DDS header ("DDS " and the 124-byte surface
// description) that common image editors open, followed in the file by the texels exactly as the
// game handed them over, so the file, edited and put beside the module, is its replacement file.
//
// Formats a DDS header can describe get their real pixel format (bit masks, luminance, alpha, or
// the four-character codes DXT1/DXT3/DXT5). Any other format gets the same header shape, the four-
// character code "QXFM" and the graphics API's own format numbers in the reserved words, so nothing
// opens it as something it is not.
#pragma once
#include <cstdint>

// Which numbers `format` and `type` are: each graphics API counts formats its own way.
enum class TextureApi : uint32_t { kD3d9 = 9, kD3d11 = 11, kOpenGl = 1, kOpenGlCompressed = 2 };

struct TextureLevelFormat {
  TextureApi api;
  uint32_t format;  // D3DFORMAT, DXGI_FORMAT, or the GL format (internal format when compressed)
  uint32_t type;    // GL pixel type; 0 elsewhere
  uint32_t width;
  uint32_t height;
  uint32_t pitch;     // bytes a row (or a row of 4 x 4 blocks) as the data is laid out
  uint32_t dataSize;  // bytes of texel data that follow the header
};

constexpr uint32_t kDdsHeaderSize = 128;

// Writes the header into `out` (128 bytes). True when the format has a real DDS description.
bool WriteDdsHeader(const TextureLevelFormat& level, uint8_t (&out)[kDdsHeaderSize]);

// The formats that get a real DDS description, one line each, for a tool's --help.
const char* DdsDescribedFormats();
