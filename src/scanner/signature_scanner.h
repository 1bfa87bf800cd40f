// Locating a game function by its byte signature in a process's memory.
//
// Each committed, accessible region is read in large pieces. Another process's pieces come
// through ReadProcessMemory. This process's own, named by its pseudo handle (GetCurrentProcess(),
// or null where a process may be null), are searched where they lie under a fault guard
// (base/guarded_read.h): under Wine every ReadProcessMemory is a round trip to the server, even on
// the own process. A piece whose read fails or faults (another thread decommitted or re-protected
// memory since its region was queried) is read again through ReadProcessMemory page by page, so
// every readable page still counts and the game never sees a fault. No read ever
// touches a page outside [start, end) or a page the walk skipped (guard and no-access pages keep
// their protection).
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "scanner/pattern.h"

namespace SignatureScanner {

// The base name of the game's executable; compared without regard to case.
constexpr wchar_t kGameModuleName[] = L"ac3lhd_32.exe";

bool IsGameModuleName(const wchar_t* baseName);

// The base address of the game module in the process, or null when no module has its name.
HMODULE FindGameModule(HANDLE process);

// Finds the occurrence-th match (1-based) lying wholly within [start, end), counting in ascending
// address order with overlapping matches counted separately, and stores its first byte's address.
// On every false return the address (when not null) is set to 0.
bool ScanMemory(HANDLE process, const char* patternText, unsigned occurrence, uintptr_t start, uintptr_t end,
                uintptr_t* address);

// The first match at or above the game module's base. A null process means this process. The
// search does not stop at the module's end: any committed memory above it counts too.
bool FindSignature(HANDLE process, const char* patternText, uintptr_t* address);

// FindSignature for several patterns in one walk of memory: addresses[i] receives what
// FindSignature would store for patternTexts[i] alone (0 when not found). Returns how many were
// found. The walk reads each piece of memory once for all patterns and ends when every pattern is
// found or the search range is done.
size_t FindSignatures(HANDLE process, const char* const* patternTexts, size_t count, uintptr_t* addresses);

// ScanMemory with every page and every page seam read on its own, as the walk reads a piece whose
// large read failed. Same results on unchanging memory; kept callable to measure the large reads
// against it.
bool ScanMemoryPageByPage(HANDLE process, const char* patternText, unsigned occurrence, uintptr_t start,
                          uintptr_t end, uintptr_t* address);

}  // namespace SignatureScanner
