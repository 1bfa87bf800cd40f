// Module entry. The module exports nothing: everything begins at the process attach.
#include <windows.h>

#include "base/module_folder.h"
#include "base/module_mutex_name.h"
#include "startup/startup.h"

namespace {

// This copy started (it is the first in the process); a later copy never does.
bool g_started = false;

// One copy of the module per process: the first to start takes the marker and keeps it for the
// life of the process. A later copy, whatever its file name (a second loader, qxlaunch beside an
// ASI loader, a renamed file), would hook every graphics method over the first one's and bind an
// atlas no text handler fills: it installs nothing, starts no thread and writes nothing.
bool FirstCopyInProcess() {
  if (g_started) return true;  // this copy, attached again (tests do)
  wchar_t name[kModuleMutexNameCapacity];
  ModuleMutexName(GetCurrentProcessId(), name);
  // Never closed: the marker stands until the process ends.
  HANDLE marker = CreateMutexW(nullptr, FALSE, name);
  if (marker != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(marker);
    return false;
  }
  // Without a marker (none could be made) there is nothing to tell copies apart by: start.
  g_started = true;
  return true;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_DETACH) {
    if (!g_started) return TRUE;  // a copy that never started has nothing to write
    // Nothing is undone (detours stay in place); the translator's captured strings are written out,
    // since the writer thread no longer runs at process exit.
    Module().capture.FlushAtExit();
    Module().liveDictionary.Stop();
    Module().replacementFiles.Stop();
    return TRUE;
  }
  if (reason != DLL_PROCESS_ATTACH) return FALSE;
  if (!FirstCopyInProcess()) return TRUE;  // stays loaded and idle: the first copy is in charge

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
