// Win32 implementation of the whole-file helpers.
#include "text/file_helpers.h"

#include <windows.h>

#include <cstring>

namespace {

// Picks the caller's override when it is non-null, otherwise the real Win32 function converted to
// the override's pointer type, so each system call can be replaced on its own.
template <typename Fn, typename Real>
Fn Or(Fn override, Real real) {
  return override ? override : reinterpret_cast<Fn>(real);
}

// One body for the narrow and the wide reader: they differ only in the open call.
template <typename OpenFn, typename Char>
int32_t ReadWithOpen(OpenFn open, const Char* path, void* buffer, uint32_t offsetLow, uint32_t offsetHigh,
                     uint32_t countLow, ReadFn read, SizeFn size, SeekFn seek, CloseFn close) {
  // A null path fails with -1 before anything is opened.
  if (path == nullptr) return -1;
  try {
    // Shared with readers and writers: a translator's editor may keep the dictionary open for
    // writing while the game reads it.
    HANDLE file = open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    size = Or(size, &GetFileSize);
    read = Or(read, &ReadFile);
    seek = Or(seek, &SetFilePointer);
    close = Or(close, &CloseHandle);

    // With a null high-part pointer the size query returns only the low 32 bits of the size.
    const uint32_t fileSize = size(file, nullptr);
    // The start offset comes in two halves: offsetHigh 1 and offsetLow 16 start reading at 4 GiB
    // plus 16 bytes.
    long high = static_cast<long>(offsetHigh);
    seek(file, static_cast<long>(offsetLow), &high, FILE_BEGIN);

    // With a null buffer nothing is read, and the call reports only the size.
    int32_t result = static_cast<int32_t>(fileSize);
    if (buffer != nullptr) {
      unsigned long done = 0;
      // At most countLow bytes are read. Fewer bytes come back at the end of the file, and the
      // result is -1 when the read fails.
      result = read(file, buffer, countLow, &done, nullptr) ? static_cast<int32_t>(done) : -1;
    }
    close(file);
    return result;
  } catch (...) {
    return -1;
  }
}

}  // namespace

int32_t ReadFileBytes(const char* path, void* buffer, uint32_t offsetLow, uint32_t offsetHigh, uint32_t countLow,
                      uint32_t /*countHigh*/, OpenFileAFn open, ReadFn read, SizeFn size, SeekFn seek,
                      CloseFn close) {
  return ReadWithOpen(Or(open, &CreateFileA), path, buffer, offsetLow, offsetHigh, countLow, read, size, seek,
                      close);
}

int32_t ReadFileBytesW(const wchar_t* path, void* buffer, uint32_t offsetLow, uint32_t offsetHigh,
                       uint32_t countLow, uint32_t /*countHigh*/, OpenFileWFn open, ReadFn read, SizeFn size,
                       SeekFn seek, CloseFn close) {
  return ReadWithOpen(Or(open, &CreateFileW), path, buffer, offsetLow, offsetHigh, countLow, read, size, seek,
                      close);
}

int32_t WriteFileBytes(const char* path, const void* data, uint32_t offsetLow, uint32_t offsetHigh,
                       uint32_t lengthLow, uint32_t lengthHigh, uint32_t disposition, OpenFileAFn open,
                       WriteFn write, SetAttributesFn setAttributes, SeekFn seek, CloseFn close) {
  // A null path or null data fails with -1 before any file is touched.
  if (path == nullptr || data == nullptr) return -1;
  try {
    open = Or(open, &CreateFileA);
    write = Or(write, &WriteFile);
    setAttributes = Or(setAttributes, &SetFileAttributesA);
    seek = Or(seek, &SetFilePointer);
    close = Or(close, &CloseHandle);

    setAttributes(path, FILE_ATTRIBUTE_NORMAL);  // clears read-only; fails harmlessly on a new file
    // The caller's disposition decides whether a missing file is created or an existing one is
    // kept or truncated. While this handle is open, other handles may only be opened for writing.
    HANDLE file = open(path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;

    // Both offset halves at 0xFFFFFFFF ask for an append, so the write starts at the current end
    // of the file.
    if (offsetLow == 0xFFFFFFFFu && offsetHigh == 0xFFFFFFFFu) {
      seek(file, 0, nullptr, FILE_END);
    } else {
      long high = static_cast<long>(offsetHigh);
      seek(file, static_cast<long>(offsetLow), &high, FILE_BEGIN);
    }
    // Both length halves at zero mean the data is NUL-terminated text, measured with strlen.
    // Otherwise only lengthLow counts.
    const uint32_t length =
        (lengthLow == 0 && lengthHigh == 0) ? static_cast<uint32_t>(std::strlen(static_cast<const char*>(data)))
                                            : lengthLow;
    unsigned long done = 0;
    const int32_t result = write(file, data, length, &done, nullptr) ? static_cast<int32_t>(done) : -1;
    close(file);
    return result;
  } catch (...) {
    return -1;
  }
}

// Opens with the same sharing as the reader and returns the full 64-bit size. It returns -1 on a
// null path or on a failed open or query.
int64_t QueryFileSize64(const char* path) {
  if (path == nullptr) return -1;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  LARGE_INTEGER size;
  const BOOL ok = GetFileSizeEx(file, &size);
  CloseHandle(file);
  return ok ? static_cast<int64_t>(size.QuadPart) : -1;
}

const char kPathSeparator = '\\';

// On success GetCurrentDirectoryA returns the length without the terminator, but when the buffer
// is short it returns the size needed with the terminator. With outSize 10 and a 12-character
// folder it returns 13, so only 0 < length < outSize means the whole path was written.
bool GetCurrentFolder(char* out, size_t outSize) {
  if (out == nullptr || outSize == 0) return false;
  const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(outSize), out);
  return length != 0 && length < outSize;
}

UtcTime CurrentUtcTime() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  return UtcTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}
