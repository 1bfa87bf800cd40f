// The registry of hook records: one record per (target, handler) pair, so a method shared by many
// objects is detoured once however often its objects are seen. Installing is serialised: two render
// threads installing the same method at once would otherwise both patch the target, and the second
// would copy the first's jump as the "original" code.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

#include "hooking/executable_slots.h"
#include "hooking/hook_record.h"

class HookRegistry {
 public:
  HookRegistry() noexcept;
  HookRegistry(const HookRegistry&) = delete;
  HookRegistry& operator=(const HookRegistry&) = delete;
  // Records are never freed, even with their registry: detoured code still jumps into them.
  ~HookRegistry() = default;

  // The registered record of the pair, or a new zeroed one; null only when memory runs out.
  HookRecord* FindOrCreate(void* target, HookHandler handler) noexcept;
  // The same for a handler of any kind (typed hooks, typed_hook.h), known by its address.
  HookRecord* FindOrCreate(void* target, const void* handler) noexcept;
  size_t Size() const noexcept;
  // Whether the record's memory came from this registry (executable slots, not the heap).
  bool OwnsRecord(const HookRecord* record) const noexcept;

 private:
  mutable SRWLOCK lock_ = SRWLOCK_INIT;
  std::map<std::pair<uint32_t, uint32_t>, HookRecord*> records_;
  ExecutableSlots slots_;
};

// The registered record of the pair, or a new zeroed one; null only when memory runs out.
inline HookRecord* FindOrCreateHookRecord(HookRegistry& registry, void* target, HookHandler handler) noexcept {
  return registry.FindOrCreate(target, handler);
}

// Writes the entry stub and detours the target to it. False for a null record, handler or target,
// argCount > 16382, or a failed detour. A record is installed at most once: later calls change
// nothing and report how that one attempt ended (true only if it succeeded).
bool InstallHook(HookRecord* record, HookHandler handler, void* target, uint32_t argCount) noexcept;

// Which entry stub a hook gets: the register-saving one of InstallHook, or a typed hook's
// (typed_hook.h).
enum class EntryStubKind : uint8_t { kRegisterContext, kTyped };

struct HookInstall {
  HookRecord* record = nullptr;
  const void* handler = nullptr;  // a HookHandler, or a typed handler
  void* target = nullptr;
  uint32_t argCount = 0;
  EntryStubKind stub = EntryStubKind::kRegisterContext;
};

// Installs each hook as InstallHook (or InstallTypedHook) would, while the process's other
// threads are held still once for all of them rather than once each: holding them is a round of
// system calls per thread. Returns how many of them are installed.
size_t InstallHooks(const HookInstall* hooks, size_t count) noexcept;
