/*
 * Copies own memory through ReadProcessMemory; a partial copy counts as failure.
 */
#include <windows.h>

#include "base/readable_memory.h"

bool ReadOwnMemory(void* to, const void* from, size_t length) noexcept {
  SIZE_T done = 0;
  return ReadProcessMemory(GetCurrentProcess(), from, to, length, &done) != FALSE && done == length;
}
