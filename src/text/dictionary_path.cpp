/*
 * Joins a bare dictionary name to the current folder; a name holding a separator is copied as is.
 */
#include "text/dictionary_path.h"

#include <cstring>

#include "text/file_helpers.h"

bool ResolveDictionaryPath(const char* name, char* path, size_t capacity) {
  if (name == nullptr || capacity == 0) return false;
  const size_t nameLength = std::strlen(name);
  if (std::strchr(name, kPathSeparator) != nullptr) {
    if (nameLength >= capacity) return false;
    std::memcpy(path, name, nameLength + 1);
    return true;
  }
  char folder[4096];
  if (!GetCurrentFolder(folder, sizeof folder)) return false;
  size_t folderLength = std::strlen(folder);
  // A root folder "/" already ends in the separator.
  if (folderLength > 0 && folder[folderLength - 1] == kPathSeparator) --folderLength;
  // Example: "/data" plus "d.txt" is 11 characters plus the terminator, so capacity 12 fits and 11
  // is refused.
  if (folderLength + 1 + nameLength >= capacity) return false;
  std::memcpy(path, folder, folderLength);
  path[folderLength] = kPathSeparator;
  std::memcpy(path + folderLength + 1, name, nameLength + 1);
  return true;
}
