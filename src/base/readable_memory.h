// Reading this process's own memory where it may not all be readable: game data can sit next to a
// guard page or be unmapped under us, and a function's entry can sit at the end of its module.
#pragma once
#include <cstddef>

// The platform's checked read: false when the range is not wholly readable (nothing is faulted).
bool ReadOwnMemory(void* to, const void* from, size_t length) noexcept;

// What can be read is copied; the bytes of unreadable pages are left as they were in `to`.
void CopyReadableBytes(void* to, const void* from, size_t length) noexcept;
