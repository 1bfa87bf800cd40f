/*
 * Measures how far readable memory reaches from an address by asking the memory map region by
 * region, never touching the memory.
 */
#include "base/memory_region.h"

#include <cstdint>

size_t ReadableBytesAt(const void* at, size_t limit) noexcept {
  const auto* begin = static_cast<const uint8_t*>(at);
  size_t readable = 0;
  while (readable < limit) {
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(begin + readable, &info, sizeof info) == 0 || !IsReadableRegion(info)) break;
    // Jumps to the end of the region holding the current byte, which may pass `limit`; the return
    // clamps it.
    readable = static_cast<size_t>(static_cast<const uint8_t*>(info.BaseAddress) + info.RegionSize - begin);
  }
  return readable < limit ? readable : limit;
}
