// Win32 implementation of the whole-file helpers.
#include "text/file_helpers.h"

#include <windows.h>

#include <cstring>

namespace {

// One body for the narrow and the wide reader: they differ only in the open call.
int32_t ReadOpened(HANDLE file, void* buffer, uint32_t offsetLow, uint32_t offsetHigh, uint32_t countLow) {
  if (file == INVALID_HANDLE_VALUE) return -1;
  const uint32_t fileSize = GetFileSize(file, nullptr);
  LONG high = static_cast<LONG>(offsetHigh);
  SetFilePointer(file, static_cast<LONG>(offsetLow), &high, FILE_BEGIN);
  int32_t result = static_cast<int32_t>(fileSize);
  if (buffer != nullptr) {
    DWORD done = 0;
    result = ReadFile(file, buffer, countLow, &done, nullptr) ? static_cast<int32_t>(done) : -1;
  }
  CloseHandle(file);
  return result;
}

// Shared with readers and writers: a translator's editor may keep the dictionary open for writing
// while the game reads it.
constexpr DWORD kReadSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

int32_t ReadFileBytes(const char* path, void* buffer, uint32_t offsetLow, uint32_t offsetHigh, uint32_t countLow,
                      uint32_t /*countHigh*/) {
  if (path == nullptr) return -1;
  return ReadOpened(CreateFileA(path, GENERIC_READ, kReadSharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                    buffer, offsetLow, offsetHigh, countLow);
}

int32_t ReadFileBytesW(const wchar_t* path, void* buffer, uint32_t offsetLow, uint32_t offsetHigh,
                       uint32_t countLow, uint32_t /*countHigh*/) {
  if (path == nullptr) return -1;
  return ReadOpened(CreateFileW(path, GENERIC_READ, kReadSharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                    buffer, offsetLow, offsetHigh, countLow);
}

int32_t WriteFileBytes(const char* path, const void* data, uint32_t offsetLow, uint32_t offsetHigh,
                       uint32_t lengthLow, uint32_t lengthHigh, uint32_t disposition) {
  if (path == nullptr || data == nullptr) return -1;
  SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);  // clears read-only; fails harmlessly on a new file
  HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;

  if (offsetLow == 0xFFFFFFFFu && offsetHigh == 0xFFFFFFFFu) {
    SetFilePointer(file, 0, nullptr, FILE_END);
  } else {
    LONG high = static_cast<LONG>(offsetHigh);
    SetFilePointer(file, static_cast<LONG>(offsetLow), &high, FILE_BEGIN);
  }
  const uint32_t length =
      (lengthLow == 0 && lengthHigh == 0) ? static_cast<uint32_t>(std::strlen(static_cast<const char*>(data))) : lengthLow;
  DWORD done = 0;
  const int32_t result = WriteFile(file, data, length, &done, nullptr) ? static_cast<int32_t>(done) : -1;
  CloseHandle(file);
  return result;
}

int64_t QueryFileSize64(const char* path) {
  if (path == nullptr) return -1;
  HANDLE file = CreateFileA(path, GENERIC_READ, kReadSharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  LARGE_INTEGER size;
  const BOOL ok = GetFileSizeEx(file, &size);
  CloseHandle(file);
  return ok ? static_cast<int64_t>(size.QuadPart) : -1;
}

const char kPathSeparator = '\\';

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
