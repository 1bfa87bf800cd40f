// Locating a game function by its byte signature in a process's memory.
//
// Memory is only ever read through ReadProcessMemory, never through pointers: an unreadable page
// makes one read fail instead of faulting, and the same walk works on another process. Each
// committed, accessible region is read in large pieces; a piece whose read fails (the memory
// changed since the region was queried) is read again page by page, so every readable page still
// counts. No read ever touches a page outside [start, end) or a page the walk skipped (guard and
// no-access pages keep their protection).
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "scanner/pattern.h"

namespace SignatureScanner {

// Whether the base name is the game's executable's (compared without regard to case).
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
