#include <windows.h>

#include <cstring>

#include "base/srw_lock.h"
#include "hooking/detour/detour_attach.h"
#include "hooking/entry_stub.h"
#include "hooking/hook_registry.h"

namespace {
uint32_t AddressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
}  // namespace

HookStatus HookRegistry::Install(HookRecord* record, HookHandler handler, void* target, uint32_t argCount,
                                 void* owner) noexcept {
  if (record == nullptr || argCount > kMaxHookArgCount || handler == nullptr || target == nullptr) {
    return HookStatus::kBadArguments;
  }

  ExclusiveLock hold(installLock_);
  if (record->status == HookStatus::kNotTried) {
    record->target = AddressOf(target);
    record->handler = handler;
    record->argCount = argCount;
    // Before the patch: a game thread may enter the handler the moment the jump is written.
    record->owner = owner;
    std::memset(record->entryStub, 0, kHookCodeAreaSize);
    std::memset(record->trampoline, 0, kHookCodeAreaSize);
    WriteEntryStub(record->entryStub, AddressOf(record->entryStub), AddressOf(record),
                   AddressOf(reinterpret_cast<const void*>(handler)), argCount);
    FlushInstructionCache(GetCurrentProcess(), record->entryStub, kEntryStubWriteSize);
    // The detour engine takes a buffer that begins with two NOPs as its empty trampoline.
    record->trampoline[0] = 0x90;
    record->trampoline[1] = 0x90;
    record->status = AttachDetour(record->trampoline, target, record->entryStub);
  }
  return record->status;
}
