// Locating a game function by its byte signature in a process's memory.
//
// Memory is only ever read through ReadProcessMemory, never through pointers: an unreadable page
// makes one read fail instead of faulting, and the same walk works on another process.
#pragma once
#include <windows.h>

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

}  // namespace SignatureScanner
