// The texture key: the probe window, in-place and copied reads, and unreadable memory.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "textures/texture_key.h"

namespace {

const TextureHasher& Hasher() {
  static const TextureHasher hasher;
  return hasher;
}

TEST(ProbeWindow, ShortDataWholeOtherwiseSixteenPitchesInTheMiddle) {
  const struct {
    uint32_t size, pitch, offset, length;
  } cases[] = {
      {1000, 100, 0, 1000},               // fewer than sixteen pitches: all of it
      {1599, 100, 0, 1599},
      {1600, 100, 0, 1600},               // exactly sixteen: the band is the whole data
      {1601, 100, 0, 1600},               // (1601 - 1600) / 2 rounds down
      {1603, 100, 1, 1600},
      {262144, 1024, 122880, 16384},      // 256 x 256 BGRA
      {32768, 128, 15360, 2048},          // 256 x 256 DXT1
      {0, 100, 0, 0},
      {500, 0, 250, 0},                   // no pitch: an empty window in the middle
      {0xFFFFFFFF, 0x20000000, 0, 0xFFFFFFFF},  // 16 x pitch = 2^33 must not wrap to 0
  };
  for (const auto& c : cases) {
    const ProbeWindow window = ProbeWindowOf(c.size, c.pitch);
    EXPECT_EQ(window.offset, c.offset) << c.size << "/" << c.pitch;
    EXPECT_EQ(window.length, c.length) << c.size << "/" << c.pitch;
  }
}

TEST(TextureKey, CoversTheWindowOnlyAndCopiedEqualsInPlace) {
  std::vector<uint8_t> data(262144);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
  const uint32_t expected = Hasher().Crc32(data.data() + 122880, 16384);
  for (TextureReadMode mode : {TextureReadMode::kInPlace, TextureReadMode::kCopied}) {
    EXPECT_EQ(ComputeTextureKey(Hasher(), data.data(), 262144, 1024, mode), expected);
  }
  // Textures that differ only outside the band share the key.
  std::vector<uint8_t> other = data;
  other[0] ^= 1;
  other[122879] ^= 1;
  other[122880 + 16384] ^= 1;
  EXPECT_EQ(ComputeTextureKey(Hasher(), other.data(), 262144, 1024, TextureReadMode::kCopied), expected);
  other[122880] ^= 1;
  EXPECT_NE(ComputeTextureKey(Hasher(), other.data(), 262144, 1024, TextureReadMode::kInPlace), expected);

  // Short data is keyed over all of it, in both modes.
  EXPECT_EQ(ComputeTextureKey(Hasher(), data.data(), 1000, 100, TextureReadMode::kCopied),
            Hasher().Crc32(data.data(), 1000));
  EXPECT_EQ(ComputeTextureKey(Hasher(), data.data(), 0, 100, TextureReadMode::kCopied), 0u);
  EXPECT_EQ(ComputeTextureKey(Hasher(), nullptr, 1000, 100, TextureReadMode::kCopied), 0u);
}

TEST(TextureKey, CopiedModeCountsUnreadableBytesAsZero) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  uint8_t* pages = static_cast<uint8_t*>(mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE,
                                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  for (size_t i = 0; i < 3 * page; ++i) pages[i] = static_cast<uint8_t>(i * 13 + 1);
  std::vector<uint8_t> expected(pages, pages + 3 * page);
  std::memset(expected.data() + page, 0, page);
  ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);

  // The window starts 100 bytes into the first page and ends 100 bytes into the last.
  const uint32_t size = static_cast<uint32_t>(3 * page - 200);
  EXPECT_EQ(ComputeTextureKey(Hasher(), pages + 100, size, size, TextureReadMode::kCopied),
            Hasher().Crc32(expected.data() + 100, size));
  munmap(pages, 3 * page);
}

}  // namespace
