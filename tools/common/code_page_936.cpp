#include "code_page_936.h"

#include <vector>

Cp936Char EncodeCp936(uint32_t codePoint) {
  if (codePoint > 0xFFFF) return {0, {0, 0}};
  // Per BMP code point: 0 = not asked yet, 1 = no character, else 0x10000 | length << 16 | bytes.
  static std::vector<uint32_t> cache(0x10000, 0);
  uint32_t& slot = cache[codePoint];
  if (slot == 0) {
    const Cp936Char c = EncodeCp936Uncached(codePoint);
    slot = c.length == 0 ? 1 : 0x1000000u | static_cast<uint32_t>(c.length) << 16 | c.bytes[0] << 8 | c.bytes[1];
  }
  if (slot == 1) return {0, {0, 0}};
  return {static_cast<int>((slot >> 16) & 0xFF),
          {static_cast<unsigned char>(slot >> 8), static_cast<unsigned char>(slot)}};
}
