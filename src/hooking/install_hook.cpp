#include <windows.h>

#include <cstring>

#include "base/srw_lock.h"
#include "hooking/detour/detour_attach.h"
#include "hooking/detour/thread_freezer.h"
#include "hooking/entry_stub.h"
#include "hooking/hook_registry.h"
#include "hooking/typed_entry_stub.h"
#include "hooking/typed_hook.h"

namespace {
// Patching code is a process-wide act, whichever registry a record came from: one install at a
// time holds the other threads still (two at once would suspend each other).
SRWLOCK g_installLock = SRWLOCK_INIT;

uint32_t AddressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

bool Valid(const HookInstall& hook) {
  return hook.record != nullptr && hook.handler != nullptr && hook.target != nullptr &&
         hook.argCount <= kMaxHookArgCount;
}

// One attempt per record, under the process-wide lock: the entry stub, then the detour to it.
// `others`: the other threads, held by the caller; null for the detour engine to hold them.
void InstallLocked(const HookInstall& hook, ThreadFreezer* others) {
  HookRecord* record = hook.record;
  if (record->status != HookStatus::kNotTried) return;
  record->target = AddressOf(hook.target);
  record->handler = hook.stub == EntryStubKind::kRegisterContext ? reinterpret_cast<HookHandler>(hook.handler) : nullptr;
  record->argCount = hook.argCount;
  // Before the patch: a game thread may enter the handler the moment the jump is written.
  record->owner = hook.owner;
  std::memset(record->entryStub, 0, kHookCodeAreaSize);
  std::memset(record->trampoline, 0, kHookCodeAreaSize);
  if (hook.stub == EntryStubKind::kTyped) {
    WriteTypedEntryStub(record->entryStub, AddressOf(record->entryStub), AddressOf(record), AddressOf(hook.handler));
  } else {
    WriteEntryStub(record->entryStub, AddressOf(record->entryStub), AddressOf(record), AddressOf(hook.handler),
                   hook.argCount);
  }
  FlushInstructionCache(GetCurrentProcess(), record->entryStub, kHookCodeAreaSize);
  // The detour engine takes a buffer that begins with two NOPs as its empty trampoline.
  record->trampoline[0] = 0x90;
  record->trampoline[1] = 0x90;
  record->status = others != nullptr ? AttachDetour(record->trampoline, hook.target, record->entryStub, *others)
                                     : AttachDetour(record->trampoline, hook.target, record->entryStub);
}

HookStatus InstallOne(const HookInstall& hook) {
  if (!Valid(hook)) return HookStatus::kBadArguments;
  ExclusiveLock hold(g_installLock);
  InstallLocked(hook, nullptr);
  return hook.record->status;
}

}  // namespace

HookStatus InstallHook(HookRecord* record, HookHandler handler, void* target, uint32_t argCount, void* owner) noexcept {
  return InstallOne(
      {record, reinterpret_cast<const void*>(handler), target, argCount, EntryStubKind::kRegisterContext, owner});
}

HookStatus InstallTypedHook(HookRecord* record, const void* handler, void* target, uint32_t argCount,
                            void* owner) noexcept {
  return InstallOne({record, handler, target, argCount, EntryStubKind::kTyped, owner});
}

size_t InstallHooks(const HookInstall* hooks, size_t count) noexcept {
  ExclusiveLock hold(g_installLock);
  bool anyNew = false;
  for (size_t i = 0; i < count; ++i) {
    anyNew = anyNew || (Valid(hooks[i]) && hooks[i].record->status == HookStatus::kNotTried);
  }
  if (anyNew) {
    ThreadFreezer others;
    const bool held = others.Freeze();
    for (size_t i = 0; i < count; ++i) {
      if (!Valid(hooks[i])) continue;
      if (held) {
        InstallLocked(hooks[i], &others);
      } else if (hooks[i].record->status == HookStatus::kNotTried) {
        hooks[i].record->status = HookStatus::kThreadsNotHeld;  // as a detour of its own would have ended
      }
    }
  }
  size_t installed = 0;
  for (size_t i = 0; i < count; ++i) {
    if (Valid(hooks[i]) && hooks[i].record->status == HookStatus::kInstalled) ++installed;
  }
  return installed;
}
