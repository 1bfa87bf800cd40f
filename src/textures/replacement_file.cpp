#include "textures/replacement_file.h"

#include <cstdio>

#include "text/file_helpers.h"

namespace {

struct ReplacementPath {
  char text[kReplacementPathCapacityD3d9];
};

// The key's file in the folder, if its path fits `pathCapacity` characters (a path cut to fit
// would name another file) and the file has a size.
bool FindReplacementFile(const char* folder, uint32_t key, size_t pathCapacity, ReplacementPath* path) {
  if (folder == nullptr) return false;
  if (pathCapacity > sizeof path->text) pathCapacity = sizeof path->text;
  const int length = std::snprintf(path->text, pathCapacity, "%s%c%08Xh.dds", folder, kPathSeparator, key);
  if (length < 0 || static_cast<size_t>(length) >= pathCapacity) return false;
  const int32_t fileSize = ReadFileBytes(path->text, nullptr, 0, 0, 0, 0);
  return fileSize != 0 && fileSize != -1;
}

}  // namespace

bool ApplyReplacementFile(const char* folder, uint32_t key, void* data, uint32_t size,
                          size_t pathCapacity) noexcept {
  if (data == nullptr || size == 0) return false;
  ReplacementPath path;
  if (!FindReplacementFile(folder, key, pathCapacity, &path)) return false;
  ReadFileBytes(path.text, data, 128, 0, size, 0);
  return true;
}

bool HasReplacementFile(const char* folder, uint32_t key, size_t pathCapacity) noexcept {
  ReplacementPath path;
  return FindReplacementFile(folder, key, pathCapacity, &path);
}
