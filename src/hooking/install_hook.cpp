#include <windows.h>

#include <cstring>

#include "base/srw_lock.h"
#include "hooking/detour/detour_attach.h"
#include "hooking/entry_stub.h"
#include "hooking/hook_registry.h"
#include "hooking/typed_entry_stub.h"
#include "hooking/typed_hook.h"

namespace {
// Patching code is a process-wide act, whichever registry a record came from.
SRWLOCK g_installLock = SRWLOCK_INIT;

uint32_t AddressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// One attempt per record, under the process-wide lock: the stub `writeStub` puts into the record,
// then the detour to it.
template <typename WriteStub>
bool Install(HookRecord* record, HookHandler handler, void* target, uint32_t argCount, WriteStub writeStub) {
  ExclusiveLock hold(g_installLock);
  if (record->state == HookState::kNew) {
    record->target = AddressOf(target);
    record->handler = handler;
    record->argCount = argCount;
    std::memset(record->entryStub, 0, kHookCodeAreaSize);
    std::memset(record->trampoline, 0, kHookCodeAreaSize);
    writeStub(record);
    FlushInstructionCache(GetCurrentProcess(), record->entryStub, kHookCodeAreaSize);
    // The detour engine takes a buffer that begins with two NOPs as its empty trampoline.
    record->trampoline[0] = 0x90;
    record->trampoline[1] = 0x90;
    record->state = AttachDetour(record->trampoline, target, record->entryStub) ? HookState::kInstalled
                                                                                : HookState::kFailed;
  }
  return record->state == HookState::kInstalled;
}

}  // namespace

bool InstallHook(HookRecord* record, HookHandler handler, void* target, uint32_t argCount) noexcept {
  if (record == nullptr || argCount > kMaxHookArgCount || handler == nullptr || target == nullptr) return false;
  return Install(record, handler, target, argCount, [&](HookRecord* r) {
    WriteEntryStub(r->entryStub, AddressOf(r->entryStub), AddressOf(r),
                   AddressOf(reinterpret_cast<const void*>(handler)), argCount);
  });
}

bool InstallTypedHook(HookRecord* record, const void* handler, void* target, uint32_t argCount) noexcept {
  if (record == nullptr || argCount > kMaxHookArgCount || handler == nullptr || target == nullptr) return false;
  return Install(record, nullptr, target, argCount, [&](HookRecord* r) {
    WriteTypedEntryStub(r->entryStub, AddressOf(r->entryStub), AddressOf(r), AddressOf(handler));
  });
}
