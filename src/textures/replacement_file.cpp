#include "textures/replacement_file.h"

#include <cstdio>

#include "text/file_helpers.h"

namespace {

// The key's file in the folder, or false when the path does not fit: a path cut to fit would name
// another file.
bool ReplacementPath(const char* folder, uint32_t key, size_t pathCapacity, char (&path)[kReplacementPathCapacityD3d9]) {
  if (folder == nullptr) return false;
  if (pathCapacity > sizeof path) pathCapacity = sizeof path;
  const int length = std::snprintf(path, pathCapacity, "%s%c%08Xh.dds", folder, kPathSeparator, key);
  return length >= 0 && static_cast<size_t>(length) < pathCapacity;
}

bool HasContent(const char* path) {
  const int32_t fileSize = ReadFileBytes(path, nullptr, 0, 0, 0, 0);
  return fileSize != 0 && fileSize != -1;
}

}  // namespace

bool ApplyReplacementFile(const char* folder, uint32_t key, void* data, uint32_t size,
                          size_t pathCapacity) noexcept {
  char path[kReplacementPathCapacityD3d9];
  if (data == nullptr || size == 0 || !ReplacementPath(folder, key, pathCapacity, path) || !HasContent(path)) {
    return false;
  }
  ReadFileBytes(path, data, 128, 0, size, 0);
  return true;
}

bool ReplacementFileExists(const char* folder, uint32_t key, size_t pathCapacity) noexcept {
  char path[kReplacementPathCapacityD3d9];
  return ReplacementPath(folder, key, pathCapacity, path) && HasContent(path);
}
