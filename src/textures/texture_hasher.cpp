/*
 * Builds eight CRC lookup tables once, then hashes by folding whole 16-byte blocks with carry-less
 * multiplication when enabled, then eight bytes per table step, then single bytes; Crc32 wraps
 * Update with the inversions.
 */
#include "textures/texture_hasher.h"

#include "base/little_endian.h"
#include "textures/crc32_folding.h"

TextureHasher::TextureHasher(bool allowCarrylessMultiply) noexcept {
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[0][n] = c;
  }
  for (uint32_t n = 0; n < 256; ++n) {
    // table[k][n] is the step for byte n followed by k zero bytes, so XORing eight lookups
    // advances the state by eight bytes at once.
    for (int k = 1; k < 8; ++k) table[k][n] = (table[k - 1][n] >> 8) ^ table[0][table[k - 1][n] & 0xFF];
  }
  useCarrylessMultiply_ = allowCarrylessMultiply && CarrylessMultiplyAvailable();
}

uint32_t TextureHasher::Update(uint32_t c, const uint8_t* p, size_t length) const noexcept {
  if (useCarrylessMultiply_ && length >= kCrc32FoldingMinimum) {
    // Only whole 16-byte blocks are folded: 100 bytes fold 96 and leave 4 for the byte loop.
    const size_t folded = length & ~size_t{15};
    c = Crc32Folding(c, p, folded);
    p += folded;
    length -= folded;
  }
  for (; length >= 8; p += 8, length -= 8) {
    const uint32_t one = ReadLittleEndian32(p) ^ c;
    const uint32_t two = ReadLittleEndian32(p + 4);
    c = table[7][one & 0xFF] ^ table[6][(one >> 8) & 0xFF] ^ table[5][(one >> 16) & 0xFF] ^ table[4][one >> 24] ^
        table[3][two & 0xFF] ^ table[2][(two >> 8) & 0xFF] ^ table[1][(two >> 16) & 0xFF] ^ table[0][two >> 24];
  }
  for (; length > 0; ++p, --length) c = table[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  return c;
}

uint32_t TextureHasher::Crc32(const void* data, uint32_t length) const noexcept {
  // Returning 0 here equals the CRC of empty input, since the two inversions cancel.
  if (data == nullptr || length == 0) return 0;
  return Update(0xFFFFFFFFu, static_cast<const uint8_t*>(data), length) ^ 0xFFFFFFFFu;
}
