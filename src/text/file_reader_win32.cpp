#include "text/file_reader.h"

#include <windows.h>

namespace {
HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
}  // namespace

FileReader::~FileReader() {
  if (AsHandle(handle_) != INVALID_HANDLE_VALUE) CloseHandle(AsHandle(handle_));
}

bool FileReader::Open(const char* path) {
  if (path == nullptr || AsHandle(handle_) != INVALID_HANDLE_VALUE) return false;
  // Shared with readers and writers, as the whole-file helpers share: a translator's editor may
  // keep the dictionary open for writing while the game reads it.
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) {
    CloseHandle(file);
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(file);
  size_ = static_cast<int64_t>(size.QuadPart);
  return true;
}

int32_t FileReader::Read(void* into, uint32_t count) {
  if (AsHandle(handle_) == INVALID_HANDLE_VALUE || count > 0x7FFFFFFFu) return -1;
  DWORD done = 0;
  if (!ReadFile(AsHandle(handle_), into, count, &done, nullptr)) return -1;
  return static_cast<int32_t>(done);
}
