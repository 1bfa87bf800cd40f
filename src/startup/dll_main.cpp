// Module entry. The module exports nothing: everything begins at the process attach.
#include <windows.h>

#include <cstring>
#include <cwchar>

#include "startup/globals.h"
#include "startup/startup.h"

namespace {

// Fetches a module path and cuts it at its last backslash. False when the path does not fit
// 260 characters (a cut path would name another folder) or holds no backslash.
template <typename Char, typename GetName>
bool FolderOf(HMODULE module, GetName getName, Char (&path)[MAX_PATH]) {
  SetLastError(ERROR_SUCCESS);
  const DWORD length = getName(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH || GetLastError() == ERROR_INSUFFICIENT_BUFFER) return false;
  Char* cut = nullptr;
  for (Char* c = path; *c; ++c) {
    if (*c == Char('\\')) cut = c;
  }
  if (cut == nullptr) return false;
  *cut = Char(0);
  return true;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_DETACH) return TRUE;  // nothing is undone: detours stay in place
  if (reason != DLL_PROCESS_ATTACH) return FALSE;

  wchar_t exeWide[MAX_PATH], moduleWide[MAX_PATH];
  char exeNarrow[MAX_PATH], moduleNarrow[MAX_PATH];
  if (!FolderOf(nullptr, GetModuleFileNameW, exeWide) || !FolderOf(nullptr, GetModuleFileNameA, exeNarrow) ||
      !FolderOf(module, GetModuleFileNameW, moduleWide) || !FolderOf(module, GetModuleFileNameA, moduleNarrow)) {
    return TRUE;
  }
  std::memcpy(ModuleFolder, moduleNarrow, sizeof ModuleFolder);

  // Detoured game and graphics code jumps into this module from now on: a loader that frees it
  // again (some do after an error of their own) must not unmap it under the game's feet.
  HMODULE pinned = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     reinterpret_cast<LPCWSTR>(&DllMain), &pinned);

  // Nothing may escape into the loader: an allocation failure during start-up leaves the
  // remaining steps undone and the game running without them.
  try {
    RunStartup(module);
  } catch (...) {
  }
  return TRUE;
}
