// Whole-file helpers: every file the module touches is opened, positioned, transferred in one
// run and closed again by one of these calls; nobody keeps a handle between calls.
//
// Two implementations with the same results: Win32 (the DLL) and POSIX (host tests and tools).
// Offsets and counts travel as (low, high) 32-bit word pairs, as the Win32 calls take them.
#pragma once
#include <cstddef>
#include <cstdint>

// Creation dispositions, with the Win32 values (WriteFileBytes passes them through unchanged).
constexpr uint32_t kCreateNew = 1;
constexpr uint32_t kCreateAlways = 2;
constexpr uint32_t kOpenExisting = 3;
constexpr uint32_t kOpenAlways = 4;
constexpr uint32_t kTruncateExisting = 5;

// With a null buffer: the file's size (low 32 bits). Otherwise the bytes read. -1 on failure.
int32_t ReadFileBytes(const char* path, void* buffer, uint32_t offsetLow, uint32_t offsetHigh,
                      uint32_t countLow, uint32_t countHigh);
#ifdef _WIN32
int32_t ReadFileBytesW(const wchar_t* path, void* buffer, uint32_t offsetLow, uint32_t offsetHigh,
                       uint32_t countLow, uint32_t countHigh);
#endif
// Offset (-1, -1) appends; length (0, 0) means strlen(data). Never truncates. -1 on failure.
int32_t WriteFileBytes(const char* path, const void* data, uint32_t offsetLow, uint32_t offsetHigh,
                       uint32_t lengthLow, uint32_t lengthHigh, uint32_t disposition);

// The full 64-bit size of a file, or -1 when it cannot be opened for reading. The loaders use it
// for their size limits, so a file of 4 GiB + 10 bytes is refused rather than read as 10 bytes.
int64_t QueryFileSize64(const char* path);

// The platform's path separator and current directory, for resolving bare file names.
extern const char kPathSeparator;
// Writes the current directory (NUL-terminated) into out; false when it does not fit.
bool GetCurrentFolder(char* out, size_t outSize);

// The current UTC time broken down, for export headers.
struct UtcTime {
  int year, month, day, hour, minute, second;
};
UtcTime CurrentUtcTime();
