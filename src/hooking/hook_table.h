// Setting hooks up: find-or-create the record of (target, handler), then install it with the
// object its handler works for. Every interception goes through here, from a table of rows: the
// game's functions found by signature, the graphics runtimes' exported entry points, and the
// methods read from their objects' tables.
#pragma once
#include <cstddef>

#include "hooking/hook_registry.h"

// kNoExecutableSlot when no record could be made; otherwise how the record's install ended (now
// or at its one attempt).
inline HookStatus HookTarget(HookRegistry& registry, void* target, HookHandler handler, uint32_t argCount,
                             void* owner = nullptr) noexcept {
  HookRecord* record = FindOrCreateHookRecord(registry, target, handler);
  if (record == nullptr) return HookStatus::kNoExecutableSlot;
  return InstallHook(record, handler, target, argCount, owner);
}

// Hooks every row of a table for `owner`. `resolve(row)` gives the row's target, or null to skip
// the row; rows are independent, so one that cannot be resolved or installed leaves the others
// going. A row has the fields `handler` and `argCount` (32-bit stack arguments the target takes
// and removes). Every row is resolved and given its record first; then all are installed while
// the process's other threads are held once, not once per row.
template <typename Row, size_t N, typename Resolve>
void InstallHookRows(HookRegistry& registry, const Row (&rows)[N], Resolve resolve, void* owner = nullptr) noexcept {
  HookInstall hooks[N];
  size_t count = 0;
  for (const Row& row : rows) {
    void* target = nullptr;
    try {
      target = resolve(row);
    } catch (...) {
      continue;  // an allocation failure while resolving skips the row, like a missing target
    }
    if (target == nullptr) continue;
    HookRecord* record = FindOrCreateHookRecord(registry, target, row.handler);
    if (record != nullptr) {
      hooks[count++] = {record, reinterpret_cast<const void*>(row.handler), target, row.argCount,
                        EntryStubKind::kRegisterContext, owner};
    }
  }
  InstallHooks(hooks, count);
}
