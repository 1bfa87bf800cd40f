// The registry of hook records: one record per (target, handler) pair, so a method shared by many
// objects is detoured once however often its objects are seen. Installing is serialised: two render
// threads installing the same method at once would otherwise both patch the target, and the second
// would copy the first's jump as the "original" code. The module has one registry, owned by
// start-up. Installing is serialised across every registry in the process, not per registry: the
// code it patches is the process's, and two installs holding the other threads still at once
// would each suspend the other.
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

// Writes the entry stub and detours the target to it; the record's owner becomes `owner` (what the
// handler works for). kBadArguments for a null record, handler or target or argCount > 16382
// (the record stays untried); otherwise the record is installed at most once: later calls change
// nothing and report how that one attempt ended, as the record keeps it.
HookStatus InstallHook(HookRecord* record, HookHandler handler, void* target, uint32_t argCount,
                       void* owner = nullptr) noexcept;

// Which entry stub a hook gets: the register-saving one of InstallHook, or a typed hook's
// (typed_hook.h).
enum class EntryStubKind : uint8_t { kRegisterContext, kTyped };

struct HookInstall {
  HookRecord* record = nullptr;
  const void* handler = nullptr;  // a HookHandler, or a typed handler
  void* target = nullptr;
  uint32_t argCount = 0;
  EntryStubKind stub = EntryStubKind::kRegisterContext;
  void* owner = nullptr;  // what the handler works for
};

// Installs each hook as InstallHook (or InstallTypedHook) would, while the process's other
// threads are held still once for all of them rather than once each: holding them is a round of
// system calls per thread. Returns how many of them are installed; each record keeps its status.
size_t InstallHooks(const HookInstall* hooks, size_t count) noexcept;
