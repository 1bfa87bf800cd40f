// Copying from memory that may not all be readable (a game's texture data can sit next to a guard
// page or be unmapped under us): what can be read is copied, the rest of the destination is left as
// it was.
#pragma once
#include <cstddef>

void CopyReadableBytes(void* to, const void* from, size_t length) noexcept;

// The platform's read of this process's own memory: false when the range is not wholly readable.
bool ReadOwnMemory(void* to, const void* from, size_t length) noexcept;
