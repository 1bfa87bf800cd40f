// Writing an RGB picture as a PNG file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // red, green, blue; top row first

  RgbImage(uint32_t w, uint32_t h, uint32_t rgb);
  void Fill(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t rgb);
  // Lays `rgb` over the pixel with the given coverage (0-255).
  void Blend(uint32_t x, uint32_t y, uint32_t rgb, uint32_t coverage);
};

// The picture as the bytes of a PNG file; false with the reason.
bool EncodePng(const RgbImage& image, std::string* bytes, std::string* why);
