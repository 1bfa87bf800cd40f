/*
 * Picks the probe window from size and pitch, then hashes it either in place or from a zeroed copy
 * the size of the window.
 */
#include "textures/texture_key.h"

#include <cstdlib>

#include "base/readable_memory.h"

ProbeWindow ProbeWindowOf(uint32_t size, uint32_t pitch) noexcept {
  // Sixteen pitches are computed in 64 bits so they cannot wrap; size 65536 and pitch 1024 give
  // 16384 bytes at offset 24576.
  const uint64_t band = uint64_t{16} * pitch;
  if (size < band) return ProbeWindow{0, size};
  return ProbeWindow{static_cast<uint32_t>((size - band) / 2), static_cast<uint32_t>(band)};
}

std::optional<uint32_t> ComputeTextureKey(const TextureHasher& hasher, const void* data, uint32_t size,
                                          uint32_t pitch, TextureReadMode mode) noexcept {
  const ProbeWindow window = ProbeWindowOf(size, pitch);
  // A pitch of 0 also gives an empty window and so key 0.
  if (data == nullptr || window.length == 0) return 0u;
  const uint8_t* start = static_cast<const uint8_t*>(data) + window.offset;
  if (mode == TextureReadMode::kInPlace) return hasher.Crc32(start, window.length);

  // Only the window is ever read, so only the window is allocated.
  uint8_t* scratch = static_cast<uint8_t*>(std::calloc(window.length, 1));
  if (scratch == nullptr) return std::nullopt;
  CopyReadableBytes(scratch, start, window.length);
  const uint32_t key = hasher.Crc32(scratch, window.length);
  std::free(scratch);
  return key;
}
