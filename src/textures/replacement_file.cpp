#include "textures/replacement_file.h"

#include <cstdio>

#include "text/file_helpers.h"

bool ApplyReplacementFile(const char* folder, uint32_t key, void* data, uint32_t size,
                          size_t pathCapacity) noexcept {
  if (folder == nullptr || data == nullptr || size == 0) return false;
  char path[kReplacementPathCapacityD3d9];
  if (pathCapacity > sizeof path) pathCapacity = sizeof path;
  // A path cut to fit would name another file: skip the replacement instead.
  const int length = std::snprintf(path, pathCapacity, "%s%c%08Xh.dds", folder, kPathSeparator, key);
  if (length < 0 || static_cast<size_t>(length) >= pathCapacity) return false;

  const int32_t fileSize = ReadFileBytes(path, nullptr, 0, 0, 0, 0);
  if (fileSize == 0 || fileSize == -1) return false;
  ReadFileBytes(path, data, 128, 0, size, 0);
  return true;
}
