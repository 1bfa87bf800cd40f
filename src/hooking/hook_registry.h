// The registry of hook records: one record per (target, handler) pair, so a method shared by many
// objects is detoured once however often its objects are seen. Installing is serialised: two render
// threads installing the same method at once would otherwise both patch the target, and the second
// would copy the first's jump as the "original" code. The module has one registry, owned by
// start-up, for the whole process.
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
  size_t Size() const noexcept;
  // Whether the record's memory came from this registry (executable slots, not the heap).
  bool OwnsRecord(const HookRecord* record) const noexcept;

  // Writes the record's entry stub and detours the target to it (see InstallHook).
  HookStatus Install(HookRecord* record, HookHandler handler, void* target, uint32_t argCount, void* owner) noexcept;

 private:
  mutable SRWLOCK lock_ = SRWLOCK_INIT;
  SRWLOCK installLock_ = SRWLOCK_INIT;  // held around every install, never around a lookup
  std::map<std::pair<uint32_t, uint32_t>, HookRecord*> records_;
  ExecutableSlots slots_;
};

// The registered record of the pair, or a new zeroed one; null only when memory runs out.
inline HookRecord* FindOrCreateHookRecord(HookRegistry& registry, void* target, HookHandler handler) noexcept {
  return registry.FindOrCreate(target, handler);
}

// Writes the entry stub and detours the target to it; the record's owner becomes `owner` (what the
// handler works for). kBadArguments for a null record, handler or target or argCount > 16382
// (the record stays untried); otherwise the record is installed at most once: later calls change
// nothing and report how that one attempt ended, as the record keeps it.
inline HookStatus InstallHook(HookRegistry& registry, HookRecord* record, HookHandler handler, void* target,
                              uint32_t argCount, void* owner = nullptr) noexcept {
  return registry.Install(record, handler, target, argCount, owner);
}
