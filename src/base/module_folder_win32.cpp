/*
 * Finds a module's folder by fetching its file path and cutting it at the last backslash, for
 * narrow and wide characters alike.
 */
#include "base/module_folder.h"

namespace {

DWORD ModulePath(HMODULE module, char* path, DWORD size) { return GetModuleFileNameA(module, path, size); }
DWORD ModulePath(HMODULE module, wchar_t* path, DWORD size) { return GetModuleFileNameW(module, path, size); }

template <typename Char>
bool FolderOf(HMODULE module, Char (&path)[MAX_PATH]) noexcept {
  // Cleared first, so an ERROR_INSUFFICIENT_BUFFER left by an earlier call is not read as
  // truncation of this one.
  SetLastError(ERROR_SUCCESS);
  const DWORD length = ModulePath(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH || GetLastError() == ERROR_INSUFFICIENT_BUFFER) return false;
  Char* cut = nullptr;
  // Keeps the last backslash seen, so C:\Games\ac3.exe is cut to C:\Games.
  for (Char* c = path; *c; ++c) {
    if (*c == Char('\\')) cut = c;
  }
  if (cut == nullptr) return false;
  *cut = Char(0);
  return true;
}

}  // namespace

bool ModuleFolderOf(HMODULE module, char (&folder)[MAX_PATH]) noexcept { return FolderOf(module, folder); }
bool ModuleFolderOf(HMODULE module, wchar_t (&folder)[MAX_PATH]) noexcept { return FolderOf(module, folder); }
