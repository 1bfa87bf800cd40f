/*
 * Fills the 128-byte DDS header for one texture level. PixelFormatOf picks a mapping by the
 * level's graphics API and turns each known format number into a shared PixelFormat constant: bit
 * masks, luminance or alpha flags, or a DXT four-character code. Unknown numbers give an all-zero
 * PixelFormat. WriteDdsHeader writes the magic, sizes and flags, records the API and the raw
 * format numbers in reserved words, then writes either the mapped pixel format or the fallback
 * code, and returns whether a mapping existed. DdsDescribedFormats repeats the mapped set as help
 * text, so it has to change whenever the switch tables do.
 */
#include "textures/dds_header.h"

#include <cstring>

#include "base/little_endian.h"
#include "textures/texture_data_size.h"

namespace {

// Flags of the DDS surface description and its pixel format.
constexpr uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPitch = 0x8, kPixelFormat = 0x1000,
                   kLinearSize = 0x80000;
constexpr uint32_t kAlphaPixels = 0x1, kAlpha = 0x2, kFourCc = 0x4, kRgb = 0x40, kLuminance = 0x20000;
constexpr uint32_t kCapsTexture = 0x1000;

// The fields that follow the size word of the DDS pixel format, in write order. Flags of zero
// marks a format with no mapping.
struct PixelFormat {
  uint32_t flags = 0;
  uint32_t fourCc = 0;
  uint32_t bits = 0;
  uint32_t red = 0, green = 0, blue = 0, alpha = 0;
  bool described() const { return flags != 0; }
};

// Uncompressed layouts: the four-character code stays zero.
PixelFormat Masks(uint32_t flags, uint32_t bits, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
  return PixelFormat{flags, 0, bits, red, green, blue, alpha};
}
PixelFormat FourCcFormat(uint32_t code) { return PixelFormat{kFourCc, code, 0, 0, 0, 0, 0}; }

const PixelFormat kArgb32 = Masks(kRgb | kAlphaPixels, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
const PixelFormat kXrgb32 = Masks(kRgb, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
const PixelFormat kAbgr32 = Masks(kRgb | kAlphaPixels, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
const PixelFormat kBgr24 = Masks(kRgb, 24, 0x000000FF, 0x0000FF00, 0x00FF0000, 0);
const PixelFormat kRgb565 = Masks(kRgb, 16, 0xF800, 0x07E0, 0x001F, 0);
const PixelFormat kArgb4444 = Masks(kRgb | kAlphaPixels, 16, 0x0F00, 0x00F0, 0x000F, 0xF000);
const PixelFormat kL8 = Masks(kLuminance, 8, 0xFF, 0, 0, 0);
const PixelFormat kA8 = Masks(kAlpha, 8, 0, 0, 0, 0xFF);
const PixelFormat kA8L8 = Masks(kLuminance | kAlphaPixels, 16, 0x00FF, 0, 0, 0xFF00);
// These three have flags of exactly kFourCc, which WriteDdsHeader uses to tell compressed data
// from uncompressed.
const PixelFormat kDxt1 = FourCcFormat(FourCC('D', 'X', 'T', '1'));
const PixelFormat kDxt3 = FourCcFormat(FourCC('D', 'X', 'T', '3'));
const PixelFormat kDxt5 = FourCcFormat(FourCC('D', 'X', 'T', '5'));

// Takes D3DFORMAT numbers. The compressed formats are their own four-character codes, so they are
// compared only after the numeric cases fail.
PixelFormat D3d9Format(uint32_t format) {
  switch (format) {
    case 21: return kArgb32;    // A8R8G8B8
    case 22: return kXrgb32;    // X8R8G8B8
    case 23: return kRgb565;    // R5G6B5
    case 26: return kArgb4444;  // A4R4G4B4
    case 28: return kA8;
    case 50: return kL8;
    case 51: return kA8L8;
    default:
      if (format == FourCC('D', 'X', 'T', '1')) return kDxt1;
      if (format == FourCC('D', 'X', 'T', '3')) return kDxt3;
      if (format == FourCC('D', 'X', 'T', '5')) return kDxt5;
      return {};
  }
}

PixelFormat D3d11Format(uint32_t format) {
  switch (format) {
    // UNORM, sRGB and typeless variants share one byte layout and map to the same constant, so the
    // sRGB distinction is not carried into the pixel format.
    case 28: case 29: case 27: return kAbgr32;  // R8G8B8A8 (UNORM, SRGB, TYPELESS)
    case 87: case 91: return kArgb32;           // B8G8R8A8
    case 61: return kL8;                        // R8_UNORM, opened as grey
    case 65: return kA8;                        // A8_UNORM
    case 70: case 71: case 72: return kDxt1;    // BC1
    case 74: case 75: return kDxt3;             // BC2
    case 76: case 77: case 78: return kDxt5;    // BC3
    default: return {};
  }
}

// Both the format and the pixel type decide the result. For example, GL_RGB with unsigned bytes
// maps to kBgr24, whose red mask is the first byte in memory, matching OpenGL's R, G, B byte
// order.
PixelFormat OpenGlFormat(uint32_t format, uint32_t type) {
  constexpr uint32_t kUnsignedByte = 0x1401;
  switch (format) {
    case 0x1908: return type == kUnsignedByte ? kAbgr32 : PixelFormat{};  // GL_RGBA
    case 0x80E1: return type == kUnsignedByte ? kArgb32 : PixelFormat{};  // GL_BGRA
    case 0x1907:                                                          // GL_RGB
      if (type == kUnsignedByte) return kBgr24;
      return type == 0x8363 ? kRgb565 : PixelFormat{};
    case 0x1909: return type == kUnsignedByte ? kL8 : PixelFormat{};    // GL_LUMINANCE
    case 0x1906: return type == kUnsignedByte ? kA8 : PixelFormat{};    // GL_ALPHA
    case 0x190A: return type == kUnsignedByte ? kA8L8 : PixelFormat{};  // GL_LUMINANCE_ALPHA
    default: return {};
  }
}

// Only these two compressed internal formats get a mapping; every other one gets the fallback
// code.
PixelFormat OpenGlCompressedFormat(uint32_t format) {
  if (format == 0x83F1) return kDxt1;  // GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
  if (format == 0x83F3) return kDxt5;  // GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
  return {};
}

PixelFormat PixelFormatOf(const TextureLevelFormat& level) {
  switch (level.api) {
    case TextureApi::kD3d9: return D3d9Format(level.format);
    case TextureApi::kD3d11: return D3d11Format(level.format);
    case TextureApi::kOpenGl: return OpenGlFormat(level.format, level.type);
    case TextureApi::kOpenGlCompressed: return OpenGlCompressedFormat(level.format);
  }
  // Reached only for an api value outside the enumerators, for example one cast from a raw number.
  return {};
}

}  // namespace

bool WriteDdsHeader(const TextureLevelFormat& level, uint8_t (&out)[kDdsHeaderSize]) {
  // Cleared first, so every reserved word and unused field reads zero.
  std::memset(out, 0, sizeof out);
  const PixelFormat pixels = PixelFormatOf(level);
  // Formats with no mapping have flags 0, count as uncompressed, and so take the pitch path below.
  const bool compressed = pixels.flags == kFourCc;
  std::memcpy(out, "DDS ", 4);
  uint8_t* header = out + 4;  // the 124-byte description; offsets below count from it
  WriteLittleEndian32(header + 0, 124);
  // Compressed headers declare a linear size and the rest a pitch; this choice must match the
  // value written at offset 16.
  WriteLittleEndian32(header + 4, kCaps | kHeight | kWidth | kPixelFormat | (compressed ? kLinearSize : kPitch));
  // The DDS layout puts height before width.
  WriteLittleEndian32(header + 8, level.height);
  WriteLittleEndian32(header + 12, level.width);
  WriteLittleEndian32(header + 16, compressed ? level.dataSize : level.pitch);
  WriteLittleEndian32(header + 24, 1);  // one mip level
  // Reserved words 1 to 3 say where the file came from: "QXLC", the API, and its format numbers.
  WriteLittleEndian32(header + 28, FourCC('Q', 'X', 'L', 'C'));
  // The raw TextureApi value (9, 11, 1 or 2) tells a reader which numbering the next two words
  // use.
  WriteLittleEndian32(header + 32, static_cast<uint32_t>(level.api));
  WriteLittleEndian32(header + 36, level.format);
  WriteLittleEndian32(header + 40, level.type);
  uint8_t* format = header + 72;  // the 32-byte pixel format
  // The pixel format's size word is written even for the fallback.
  WriteLittleEndian32(format + 0, 32);
  if (pixels.described()) {
    WriteLittleEndian32(format + 4, pixels.flags);
    WriteLittleEndian32(format + 8, pixels.fourCc);
    WriteLittleEndian32(format + 12, pixels.bits);
    WriteLittleEndian32(format + 16, pixels.red);
    WriteLittleEndian32(format + 20, pixels.green);
    WriteLittleEndian32(format + 24, pixels.blue);
    WriteLittleEndian32(format + 28, pixels.alpha);
  } else {
    // Bit count and masks stay zero from the memset.
    WriteLittleEndian32(format + 4, kFourCc);
    WriteLittleEndian32(format + 8, FourCC('Q', 'X', 'F', 'M'));
  }
  // DDS requires the texture capability bit in the caps word.
  WriteLittleEndian32(header + 104, kCapsTexture);
  // False still leaves a complete header in `out`; only the pixel format is the fallback.
  return pixels.described();
}

// The text is static, so it has to be kept in step with the switch tables above by hand.
const char* DdsDescribedFormats() {
  return "  Direct3D 9:  A8R8G8B8, X8R8G8B8, R5G6B5, A4R4G4B4, A8, L8, A8L8, DXT1, DXT3, DXT5\n"
         "  Direct3D 11: R8G8B8A8 (UNORM, SRGB, TYPELESS), B8G8R8A8 (UNORM, SRGB), R8_UNORM (as grey),\n"
         "               A8_UNORM, BC1, BC2, BC3\n"
         "  OpenGL:      RGBA, BGRA, RGB, LUMINANCE, ALPHA, LUMINANCE_ALPHA (unsigned bytes), RGB 5-6-5,\n"
         "               compressed DXT1 and DXT5\n"
         "  Other formats keep the same 128-byte header with the code \"QXFM\" in place of a pixel format.\n";
}
