// The process's memory map, asked rather than touched: which regions can be read.
#pragma once
#include <windows.h>

#include <cstddef>

// Committed, and neither no-access nor a guard page. Every other protection counts as readable
// (execute-only pages can be read on x86). Reading a guard page would take its guard away.
inline bool IsReadableRegion(const MEMORY_BASIC_INFORMATION& info) {
  return info.State == MEM_COMMIT && (info.Protect & (PAGE_NOACCESS | PAGE_GUARD)) == 0;
}

// How many bytes from `at` on lie in readable regions, up to `limit`.
size_t ReadableBytesAt(const void* at, size_t limit) noexcept;
