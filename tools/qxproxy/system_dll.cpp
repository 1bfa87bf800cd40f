#include "system_dll.h"

#include "proxy_slots.h"

namespace {

// The names the proxy answers to: DLLs that games load from their own folder before the system
// folder (none of them is a KnownDLL).
const wchar_t* const kSystemDlls[] = {L"version.dll", L"winmm.dll", L"dinput8.dll"};

constexpr DWORD kLongestPath = 32768;

const wchar_t* g_role = nullptr;           // one of kSystemDlls
wchar_t g_realPath[MAX_PATH + 16];         // the real DLL: system folder + role
void* g_functions[kSlotCount];             // the real DLL's function behind each slot, or null

const wchar_t* BaseName(const wchar_t* path) {
  const wchar_t* base = path;
  for (const wchar_t* p = path; *p != 0; ++p) {
    if (*p == L'\\' || *p == L'/') base = p + 1;
  }
  return base;
}

const wchar_t* RoleOf(HMODULE proxy) {
  static wchar_t path[kLongestPath];
  const DWORD length = GetModuleFileNameW(proxy, path, kLongestPath);
  if (length == 0 || length >= kLongestPath) return nullptr;
  const wchar_t* name = BaseName(path);
  for (const wchar_t* role : kSystemDlls) {
    if (CompareStringOrdinal(name, -1, role, -1, TRUE) == CSTR_EQUAL) return role;
  }
  return nullptr;
}

// By its full path in the system folder (SysWOW64 for a 32-bit game on 64-bit Windows): never
// the game's folder, where the proxy itself lies under the same name. The real DLL's own
// imports are looked for beside it first, for the same reason.
HMODULE LoadRealDll(HMODULE proxy) {
  const UINT folder = GetSystemDirectoryW(g_realPath, MAX_PATH);
  if (folder == 0 || folder >= MAX_PATH) return nullptr;
  g_realPath[folder] = L'\\';
  lstrcpyW(g_realPath + folder + 1, g_role);
  HMODULE real = LoadLibraryExW(g_realPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  // The proxy put into the system folder would find itself.
  if (real == proxy) return nullptr;
  return real;
}

void FindFunctions(HMODULE real) {
  for (unsigned slot = 0; slot < kSlotCount; ++slot) {
    const char* name = slot < kOrdinalSlots ? MAKEINTRESOURCEA(slot + 1) : kSlotNames[slot - kOrdinalSlots];
    g_functions[slot] = reinterpret_cast<void*>(GetProcAddress(real, name));
  }
}

// The proxy exports the slots of all three DLLs. A game that asks GetProcAddress for a function
// to learn whether this system has it (newer functions of version.dll, say) must get null where
// the real DLL has none, not a slot that would end the game. So an export without a function
// gets a zero address (the loader's "not found") and loses its name; the name table stays
// sorted, since names are only removed. Imports bound before this ran keep their slots.
void HideExportsWithoutFunction(HMODULE proxy) {
  auto* base = reinterpret_cast<BYTE*>(proxy);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (entry.VirtualAddress == 0) return;
  auto* exports = reinterpret_cast<IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  DWORD protection = 0;
  // The directory and its three tables lie together in the export section.
  if (!VirtualProtect(exports, entry.Size, PAGE_READWRITE, &protection)) return;
  auto* functions = reinterpret_cast<DWORD*>(base + exports->AddressOfFunctions);
  auto* names = reinterpret_cast<DWORD*>(base + exports->AddressOfNames);
  auto* nameIndices = reinterpret_cast<WORD*>(base + exports->AddressOfNameOrdinals);
  for (DWORD i = 0; i < exports->NumberOfFunctions; ++i) {
    const DWORD ordinal = exports->Base + i;
    const DWORD slot = ordinal <= kOrdinalSlots ? ordinal - 1 : ordinal - kFirstNamedOrdinal + kOrdinalSlots;
    if (ordinal == 0 || (ordinal > kOrdinalSlots && ordinal < kFirstNamedOrdinal) || slot >= kSlotCount ||
        g_functions[slot] == nullptr) {
      functions[i] = 0;
    }
  }
  DWORD kept = 0;
  for (DWORD j = 0; j < exports->NumberOfNames; ++j) {
    if (functions[nameIndices[j]] == 0) continue;
    names[kept] = names[j];
    nameIndices[kept] = nameIndices[j];
    ++kept;
  }
  exports->NumberOfNames = kept;
  VirtualProtect(exports, entry.Size, protection, &protection);
}

// Text for the message, appended in place; stops at the end of the buffer.
template <size_t N>
void Append(wchar_t (&text)[N], const wchar_t* more) {
  size_t at = lstrlenW(text);
  for (; *more != 0 && at + 1 < N; ++more) text[at++] = *more;
  text[at] = 0;
}

template <size_t N>
void AppendSlotName(wchar_t (&text)[N], unsigned slot) {
  wchar_t name[96] = L"ordinal ";
  if (slot >= kOrdinalSlots) {
    MultiByteToWideChar(CP_ACP, 0, kSlotNames[slot - kOrdinalSlots], -1, name, 96);
  } else {
    wchar_t digits[8];
    int count = 0;
    for (unsigned ordinal = slot + 1; ordinal != 0 || count == 0; ordinal /= 10) {
      digits[count++] = static_cast<wchar_t>(L'0' + ordinal % 10);
    }
    size_t at = lstrlenW(name);
    while (count > 0) name[at++] = digits[--count];
    name[at] = 0;
  }
  Append(text, name);
}

[[noreturn]] void EndGameForMissingFunction(unsigned slot) {
  wchar_t text[1024] = L"";
  Append(text, g_role);
  Append(text, L" (qxloc's proxy): the game called ");
  AppendSlotName(text, slot);
  Append(text, L", which ");
  Append(text, g_realPath);
  Append(text, L" does not have, so the game cannot go on. Take ");
  Append(text, g_role);
  Append(text, L" out of the game's folder, or try the proxy under another name (README.txt).");
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error != nullptr && error != INVALID_HANDLE_VALUE) {
    char utf8[3 * 1024];
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8 - 1, nullptr, nullptr);
    if (length > 0) {
      utf8[length - 1] = '\n';
      DWORD written = 0;
      WriteFile(error, utf8, static_cast<DWORD>(length), &written, nullptr);
    }
  }
  // The same choice Windows makes for its own error boxes: none where the process asked for none.
  if ((GetErrorMode() & SEM_NOGPFAULTERRORBOX) == 0) {
    HMODULE user32 = LoadLibraryW(L"user32.dll");
    using MessageBoxWType = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);
    auto messageBox = reinterpret_cast<MessageBoxWType>(
        reinterpret_cast<void*>(user32 != nullptr ? GetProcAddress(user32, "MessageBoxW") : nullptr));
    if (messageBox != nullptr) messageBox(nullptr, text, g_role, MB_OK | MB_ICONERROR | MB_TASKMODAL);
  }
  ExitProcess(ERROR_PROC_NOT_FOUND);
}

}  // namespace

bool StartForwarding(HMODULE proxy) noexcept {
  g_role = RoleOf(proxy);
  if (g_role == nullptr) return false;
  HMODULE real = LoadRealDll(proxy);
  if (real == nullptr) return false;
  FindFunctions(real);
  HideExportsWithoutFunction(proxy);
  return true;
}

void ForwardDirectly() noexcept {
  // Slots without a function keep the slow path, which ends the game with a message.
  for (unsigned slot = 0; slot < kSlotCount; ++slot) {
    if (g_functions[slot] != nullptr) qx_targets[slot] = g_functions[slot];
  }
}

void* ForwardingTarget(unsigned slot) noexcept {
  if (slot < kSlotCount && g_functions[slot] != nullptr) return g_functions[slot];
  EndGameForMissingFunction(slot);
}
