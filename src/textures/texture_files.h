// The texture files of a folder: "%08Xh.dds", named after a texture key. Replacement files are
// looked for beside the module under these names, and the texture dump writes them.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstdio>

// The key a file name stands for: exactly eight hex digits then "h.dds", in any letter case (the
// file system's lookups ignore it too). False for every other name.
bool KeyOfTextureFileName(const char* name, uint32_t* key) noexcept;

// Calls visit(key, entry) for every file of the folder whose name is a texture file's (folders of
// such a name are passed over). May throw what `visit` throws; the search is closed either way.
template <typename Visit>
void ForEachTextureFile(const char* folder, Visit visit) {
  char pattern[MAX_PATH + 16];
  std::snprintf(pattern, sizeof pattern, "%s\\*h.dds", folder);
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA(pattern, &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  struct Close {
    HANDLE search;
    ~Close() { FindClose(search); }
  } close{search};
  do {
    uint32_t key = 0;
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && KeyOfTextureFileName(entry.cFileName, &key)) {
      visit(key, static_cast<const WIN32_FIND_DATAA&>(entry));
    }
  } while (FindNextFileA(search, &entry));
}
