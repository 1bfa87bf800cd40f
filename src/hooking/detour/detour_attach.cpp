#include "hooking/detour/detour_attach.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "base/memory_region.h"
#include "hooking/detour/code_patcher.h"
#include "hooking/detour/thread_freezer.h"
#include "hooking/detour/trampoline_builder.h"

namespace {

// Enough for the longest entry the builder may displace: up to four bytes, then one instruction
// of at most 15.
constexpr size_t kEntryWindow = 32;

uint32_t AddressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// `held`: the other threads, held by the caller; null to hold them here, once the entry is known
// to be movable.
bool Attach(void* trampoline, void* target, void* detour, ThreadFreezer* held) {
  auto* buffer = static_cast<uint8_t*>(trampoline);
  if (buffer == nullptr || target == nullptr || detour == nullptr) return false;
  if (buffer[0] != 0x90 || buffer[1] != 0x90) return false;

  // Build aside, addressed as the trampoline: a refusal then leaves the trampoline as it was.
  uint8_t copy[kTrampolineSize];
  const auto* entry = static_cast<const uint8_t*>(target);
  // A tiny function at the very end of a module's code must not make the decoder read an unmapped
  // page: the decoder sees only what the memory map says is readable.
  const CodeSource source{entry, ReadableBytesAt(entry, kEntryWindow), AddressOf(target)};
  const CodeBuffer scratch{copy, kTrampolineSize, AddressOf(trampoline)};
  TrampolineLayout layout;
  if (!BuildTrampoline(source, scratch, &layout)) return false;

  // The other threads stand still from here until the entry is written (nothing may allocate
  // meanwhile); one stopped inside the displaced bytes moves to its instruction's copy.
  ThreadFreezer own;
  ThreadFreezer* others = held;
  if (others == nullptr) {
    if (!own.Freeze()) return false;
    others = &own;
  }
  if (!others->PlanMoves(layout, AddressOf(target), AddressOf(trampoline))) return false;

  // The copy must be complete before the first thread can reach it through the patched entry.
  std::memcpy(buffer, copy, layout.trampolineBytes);
  FlushInstructionCache(GetCurrentProcess(), buffer, layout.trampolineBytes);
  return others->ApplyMoves() && PatchJump(target, detour);
}

}  // namespace

bool AttachDetour(void* trampoline, void* target, void* detour) { return Attach(trampoline, target, detour, nullptr); }

bool AttachDetour(void* trampoline, void* target, void* detour, ThreadFreezer& others) {
  return Attach(trampoline, target, detour, &others);
}
