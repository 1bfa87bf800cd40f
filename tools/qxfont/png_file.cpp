/*
 * Keeps a picture as 3 bytes per pixel in one flat array, fills rectangles, blends a colour over
 * single pixels by a coverage value and encodes the whole as PNG bytes in memory through stb's
 * writer. Fill and Blend clip to the picture, so callers may draw past its edges.
 */
#include "png_file.h"

// stb's PNG writer (Debian's libstb-dev), compiled in here: libpng is not packaged for the Windows
// cross-build, and both builds write pictures the same way.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

RgbImage::RgbImage(uint32_t w, uint32_t h, uint32_t rgb) : width(w), height(h), pixels(size_t{w} * h * 3) {
  Fill(0, 0, w, h, rgb);
}

void RgbImage::Fill(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t rgb) {
  // Both bounds clip: a rectangle past the right or bottom edge fills only its visible part.
  for (uint32_t row = y; row < y + h && row < height; ++row) {
    for (uint32_t column = x; column < x + w && column < width; ++column) {
      uint8_t* p = &pixels[(size_t{row} * width + column) * 3];
      // Colours are 0xRRGGBB; red is the top byte.
      p[0] = static_cast<uint8_t>(rgb >> 16), p[1] = static_cast<uint8_t>(rgb >> 8), p[2] = static_cast<uint8_t>(rgb);
    }
  }
}

void RgbImage::Blend(uint32_t x, uint32_t y, uint32_t rgb, uint32_t coverage) {
  if (x >= width || y >= height) return;
  uint8_t* p = &pixels[(size_t{y} * width + x) * 3];
  for (int c = 0; c < 3; ++c) {
    const uint32_t over = (rgb >> (16 - 8 * c)) & 0xFF;
    // Rounded mix: colour 255 at coverage 128 over 0 gives (32640 + 127) / 255 = 128.
    p[c] = static_cast<uint8_t>((over * coverage + p[c] * (255 - coverage) + 127) / 255);
  }
}

bool EncodePng(const RgbImage& image, std::string* bytes, std::string* why) {
  bytes->clear();
  // stb calls this once per chunk; the chunks are appended to the string passed as context.
  const auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  // Width and height go to stb as int and the row stride is width * 3, so both must fit in an int.
  if (image.width > 0x7FFFFFFF / 3 || image.height > 0x7FFFFFFF ||
      stbi_write_png_to_func(append, bytes, static_cast<int>(image.width), static_cast<int>(image.height), 3,
                             image.pixels.data(), static_cast<int>(image.width * 3)) == 0) {
    *why = "the PNG picture cannot be made";
    return false;
  }
  return true;
}
