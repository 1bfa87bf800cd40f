#include "base/readable_memory.h"

#include <algorithm>
#include <cstdint>

void CopyReadableBytes(void* to, const void* from, size_t length) noexcept {
  if (ReadOwnMemory(to, from, length)) return;
  // One unreadable page fails the whole read; page by page keeps everything that can be read.
  constexpr uintptr_t kPage = 4096;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(from);
  for (size_t done = 0; done < length;) {
    const uintptr_t at = begin + done;
    const size_t piece = static_cast<size_t>(std::min<uintptr_t>(kPage - at % kPage, length - done));
    ReadOwnMemory(static_cast<char*>(to) + done, reinterpret_cast<const void*>(at), piece);
    done += piece;
  }
}
