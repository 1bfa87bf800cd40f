#include "hooking/detour/detour_attach.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "hooking/detour/code_patcher.h"
#include "hooking/detour/trampoline_builder.h"

namespace {

// Enough for the longest entry the builder may displace: up to four bytes, then one instruction
// of at most 15.
constexpr size_t kEntryWindow = 32;

uint32_t AddressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

bool IsReadable(const MEMORY_BASIC_INFORMATION& info) {
  if (info.State != MEM_COMMIT || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS))) return false;
  return (info.Protect & (PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                          PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)) != 0;
}

// How many bytes from `at` on can be read, up to kEntryWindow: a tiny function at the very end of a
// module's code must not make the decoder read an unmapped page.
size_t ReadableBytesAt(const uint8_t* at) {
  size_t readable = 0;
  while (readable < kEntryWindow) {
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(at + readable, &info, sizeof info) == 0 || !IsReadable(info)) break;
    readable = static_cast<const uint8_t*>(info.BaseAddress) + info.RegionSize - at;
  }
  return readable < kEntryWindow ? readable : kEntryWindow;
}

}  // namespace

bool AttachDetour(void* trampoline, void* target, void* detour) {
  auto* buffer = static_cast<uint8_t*>(trampoline);
  if (buffer == nullptr || target == nullptr || detour == nullptr) return false;
  if (buffer[0] != 0x90 || buffer[1] != 0x90) return false;

  // Build aside, addressed as the trampoline: a refusal then leaves the trampoline as it was.
  uint8_t copy[kTrampolineSize];
  const auto* entry = static_cast<const uint8_t*>(target);
  const CodeSource source{entry, ReadableBytesAt(entry), AddressOf(target)};
  const CodeBuffer scratch{copy, kTrampolineSize, AddressOf(trampoline)};
  TrampolineLayout layout;
  if (!BuildTrampoline(source, scratch, &layout)) return false;

  // The copy must be complete before the first thread can reach it through the patched entry.
  std::memcpy(buffer, copy, layout.trampolineBytes);
  FlushInstructionCache(GetCurrentProcess(), buffer, layout.trampolineBytes);
  return PatchJump(target, detour);
}
