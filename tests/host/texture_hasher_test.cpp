// CRC-32 of texture data against zlib's crc32, on both the carry-less multiply and the portable path.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "textures/crc32_folding.h"
#include "textures/texture_hasher.h"

namespace {

// zlib is loaded at run time so the test needs nothing beyond the system's own libz.
using ZlibCrc32 = unsigned long (*)(unsigned long, const unsigned char*, unsigned);
// Returns null when libz.so.1 cannot be opened or lacks crc32; the handle is never closed, so the
// returned pointer stays callable for the rest of the run.
ZlibCrc32 LoadZlibCrc32() {
  void* zlib = dlopen("libz.so.1", RTLD_NOW);
  return zlib != nullptr ? reinterpret_cast<ZlibCrc32>(dlsym(zlib, "crc32")) : nullptr;
}

// The zlib pointer is resolved once through the function-local static and called without a null
// check, so callers must have asserted that the load succeeds first; zlib's crc32 seeded with 0
// returns the finished CRC-32 of the buffer.
uint32_t Reference(const uint8_t* data, size_t length) {
  static const ZlibCrc32 zlib = LoadZlibCrc32();
  return static_cast<uint32_t>(zlib(0, data, static_cast<unsigned>(length)));
}

// 0xCBF43926 is the standard CRC-32 check value for "123456789"; a null pointer with a nonzero
// length must give 0 like empty input, and the two table entries pin the reflected byte table.
TEST(TextureHasher, CheckValueAndEmptyInput) {
  const TextureHasher hasher;
  EXPECT_EQ(hasher.Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(hasher.Crc32("", 0), 0u);
  EXPECT_EQ(hasher.Crc32(nullptr, 100), 0u);
  EXPECT_EQ(hasher.table[0][1], 0x77073096u);
  EXPECT_EQ(hasher.table[0][255], 0x2D02EF8Du);
}

TEST(TextureHasher, MatchesZlibOnRandomDataEveryLengthAndAlignment) {
  ASSERT_NE(LoadZlibCrc32(), nullptr) << "libz.so.1 not found";
  std::mt19937 random(1234);
  std::vector<uint8_t> data(1 << 20);
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());

  const TextureHasher fast;
  // Passing false keeps this hasher on the portable path, so every length below is checked on both
  // implementations.
  const TextureHasher portable(false);
  for (const TextureHasher* hasher : {&fast, &portable}) {
    for (size_t length = 1; length < 600; ++length) {
      // The offset cycles through 0..16 as the length grows, so each length up to 599 is also read
      // from a start that shifts its alignment.
      const size_t offset = length % 17;
      ASSERT_EQ(hasher->Crc32(data.data() + offset, static_cast<uint32_t>(length)),
                Reference(data.data() + offset, length))
          << "length " << length;
    }
    for (size_t length : {4096u, 65536u + 3, 16384u * 16, (1u << 20) - 7}) {
      // Each long run ends on the vector's last byte: 65539 bytes start at 983037, so any read
      // beyond the requested length would leave the buffer.
      const size_t offset = (1u << 20) - length;
      EXPECT_EQ(hasher->Crc32(data.data() + offset, static_cast<uint32_t>(length)),
                Reference(data.data() + offset, length))
          << "length " << length;
    }
  }
  // Uniform data hits the folding constants differently from random data.
  std::vector<uint8_t> ones(5000, 0xFF), zeros(5000, 0);
  EXPECT_EQ(fast.Crc32(ones.data(), 5000), Reference(ones.data(), 5000));
  EXPECT_EQ(fast.Crc32(zeros.data(), 5000), Reference(zeros.data(), 5000));
}

TEST(TextureHasher, PiecesChainLikeOneRun) {
  std::vector<uint8_t> data(3000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
  const TextureHasher hasher;
  // Update works on the raw register, so the caller seeds it with 0xFFFFFFFF and inverts once at
  // the end; pieces of 100, 1900 and 1000 bytes must equal one 3000-byte Crc32.
  uint32_t state = 0xFFFFFFFFu;
  state = hasher.Update(state, data.data(), 100);
  state = hasher.Update(state, data.data() + 100, 1900);
  state = hasher.Update(state, data.data() + 2000, 1000);
  EXPECT_EQ(state ^ 0xFFFFFFFFu, hasher.Crc32(data.data(), 3000));
}

}  // namespace
