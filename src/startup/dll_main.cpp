// Module entry. The module exports nothing: everything begins at the process attach.
#include <windows.h>

#include "base/module_folder.h"
#include "startup/startup.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_DETACH) {
    // Nothing is undone (detours stay in place); the translator's captured strings are written out,
    // since the writer thread no longer runs at process exit.
    Module().capture.FlushAtExit();
    Module().liveDictionary.Stop();
    return TRUE;
  }
  if (reason != DLL_PROCESS_ATTACH) return FALSE;

  // All four paths must be whole: a module or game whose path cannot be named is left alone.
  wchar_t exeWide[MAX_PATH], moduleWide[MAX_PATH];
  char exeNarrow[MAX_PATH], moduleNarrow[MAX_PATH];
  if (!ModuleFolderOf(nullptr, exeWide) || !ModuleFolderOf(nullptr, exeNarrow) ||
      !ModuleFolderOf(module, moduleWide) || !ModuleFolderOf(module, moduleNarrow)) {
    return TRUE;
  }
  ModuleObjects& objects = Module();
  lstrcpynA(objects.moduleFolder, moduleNarrow, MAX_PATH);

  // Detoured game and graphics code jumps into this module from now on: a loader that frees it
  // again (some do after an error of their own) must not unmap it under the game's feet.
  HMODULE pinned = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     reinterpret_cast<LPCWSTR>(&DllMain), &pinned);

  // Nothing may escape into the loader: an allocation failure during start-up leaves the
  // remaining steps undone and the game running without them.
  try {
    RunStartup(module, objects);
  } catch (...) {
  }
  return TRUE;
}
