#include "png_file.h"

#include <png.h>

#include <cstring>

RgbImage::RgbImage(uint32_t w, uint32_t h, uint32_t rgb) : width(w), height(h), pixels(size_t{w} * h * 3) {
  Fill(0, 0, w, h, rgb);
}

void RgbImage::Fill(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t rgb) {
  for (uint32_t row = y; row < y + h && row < height; ++row) {
    for (uint32_t column = x; column < x + w && column < width; ++column) {
      uint8_t* p = &pixels[(size_t{row} * width + column) * 3];
      p[0] = static_cast<uint8_t>(rgb >> 16), p[1] = static_cast<uint8_t>(rgb >> 8), p[2] = static_cast<uint8_t>(rgb);
    }
  }
}

void RgbImage::Blend(uint32_t x, uint32_t y, uint32_t rgb, uint32_t coverage) {
  if (x >= width || y >= height) return;
  uint8_t* p = &pixels[(size_t{y} * width + x) * 3];
  for (int c = 0; c < 3; ++c) {
    const uint32_t over = (rgb >> (16 - 8 * c)) & 0xFF;
    p[c] = static_cast<uint8_t>((over * coverage + p[c] * (255 - coverage) + 127) / 255);
  }
}

bool EncodePng(const RgbImage& image, std::string* bytes, std::string* why) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGB;
  // The first call, without memory, only measures; the second writes into room of that size.
  png_alloc_size_t size = 0;
  bool ok = png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr) != 0;
  if (ok) {
    bytes->resize(size);
    ok = png_image_write_to_memory(&png, &(*bytes)[0], &size, 0, image.pixels.data(), 0, nullptr) != 0;
    bytes->resize(size);
  }
  if (!ok) {
    *why = std::string("the PNG picture cannot be made: ") + png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}
