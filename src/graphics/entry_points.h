// Hooking a graphics runtime's exported entry points, looked up by name in the runtime's library.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "hooking/hook_table.h"

struct EntryPointRow {
  const wchar_t* library;
  const char* entryPoint;
  uint32_t argCount;  // stdcall: every parameter, removed by the callee (from the runtime's header)
  HookHandler handler;
};

// Hooks every row's entry point for `owner`. Each library is loaded once, before its first row,
// and looked up again by name for every row: a library that failed to load simply yields no
// handle, and its rows are skipped. Libraries stay loaded for the life of the process.
template <size_t N>
void HookEntryPointRows(HookRegistry& hooks, const EntryPointRow (&rows)[N], void* owner) noexcept {
  const wchar_t* loaded = nullptr;
  InstallHookRows(
      hooks, rows,
      [&loaded](const EntryPointRow& row) -> void* {
        if (loaded == nullptr || lstrcmpW(loaded, row.library) != 0) {
          LoadLibraryW(row.library);
          loaded = row.library;
        }
        HMODULE library = GetModuleHandleW(row.library);
        return library != nullptr ? reinterpret_cast<void*>(GetProcAddress(library, row.entryPoint)) : nullptr;
      },
      owner);
}
