// Setting hooks up: find-or-create the record of (target, handler), then install it with the
// object its handler works for. Every interception goes through here, from a table of rows: the
// game's functions found by signature, the graphics runtimes' exported entry points, and the
// methods read from their objects' tables.
#pragma once
#include <cstddef>
#include <type_traits>

#include "hooking/hook_registry.h"

// The entry stub a row asks for: rows with a `stub` field name theirs (typed hooks, whose handler
// field is the typed handler's address); rows without one are register-saving.
template <typename Row, typename = void>
struct RowStub {
  static constexpr EntryStubKind Of(const Row&) { return EntryStubKind::kRegisterContext; }
};
template <typename Row>
struct RowStub<Row, std::void_t<decltype(Row::stub)>> {
  static constexpr EntryStubKind Of(const Row& row) { return row.stub; }
};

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
// and removes), and `stub` when its hook is typed. Every row is resolved and given its record
// first; then all are installed while the process's other threads are held once, not once per row.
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
    const void* handler = reinterpret_cast<const void*>(row.handler);
    HookRecord* record = registry.FindOrCreate(target, handler);
    if (record != nullptr) hooks[count++] = {record, handler, target, row.argCount, RowStub<Row>::Of(row), owner};
  }
  InstallHooks(hooks, count);
}
