// CRC-32 of texture data: the reflected IEEE 802.3 polynomial 0xEDB88320, as zlib computes it.
//
// One process-wide instance, built during static initialisation and never changed afterwards, so
// any thread may use it without a lock.
#pragma once
#include <cstddef>
#include <cstdint>

class TextureHasher {
 public:
  // Carry-less multiplication is used when the processor has it, unless a test asks for the
  // portable path alone.
  explicit TextureHasher(bool allowCarrylessMultiply = true) noexcept;

  // Null data or a length of 0 gives 0.
  uint32_t Crc32(const void* data, uint32_t length) const noexcept;

  // The running form: start from 0xFFFFFFFF, feed pieces in order, invert at the end.
  uint32_t Update(uint32_t state, const uint8_t* data, size_t length) const noexcept;

  // table[0] is the classic byte-at-a-time table; the other seven let the portable path take eight
  // bytes per step.
  uint32_t table[8][256];

 private:
  bool useCarrylessMultiply_ = false;
};
