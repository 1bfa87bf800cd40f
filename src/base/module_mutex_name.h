// One copy of the module per process. The first copy that starts in a process creates the named
// mutex "Local\qxloc-module-<process id in decimal>" and keeps it; a later copy (a second loader,
// the same file under another name) finds it and installs nothing. The proxy DLL looks for it
// before it loads the module. Header-only and portable: the name is built here, the mutex is
// Win32's.
#pragma once
#include <cstddef>
#include <cstdint>

// "Local\qxloc-module-" (19 characters), up to 10 digits, the terminator.
constexpr size_t kModuleMutexNameCapacity = 30;

// The mutex's name for the process, NUL-terminated.
inline void ModuleMutexName(uint32_t processId, wchar_t (&name)[kModuleMutexNameCapacity]) noexcept {
  static const wchar_t kPrefix[] = L"Local\\qxloc-module-";
  size_t length = 0;
  for (; kPrefix[length] != 0; ++length) name[length] = kPrefix[length];
  wchar_t digits[10];
  size_t count = 0;
  do {
    digits[count++] = static_cast<wchar_t>(L'0' + processId % 10);
    processId /= 10;
  } while (processId != 0);
  while (count > 0) name[length++] = digits[--count];
  name[length] = 0;
}
