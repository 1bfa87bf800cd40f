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
// Patching code is a process-wide act, whichever registry a record came from.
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
  if (record->state != HookState::kNew) return;
  record->target = AddressOf(hook.target);
  record->handler = hook.stub == EntryStubKind::kRegisterContext ? reinterpret_cast<HookHandler>(hook.handler) : nullptr;
  record->argCount = hook.argCount;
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
  const bool attached = others != nullptr ? AttachDetour(record->trampoline, hook.target, record->entryStub, *others)
                                          : AttachDetour(record->trampoline, hook.target, record->entryStub);
  record->state = attached ? HookState::kInstalled : HookState::kFailed;
}

bool InstallOne(const HookInstall& hook) {
  if (!Valid(hook)) return false;
  ExclusiveLock hold(g_installLock);
  InstallLocked(hook, nullptr);
  return hook.record->state == HookState::kInstalled;
}

}  // namespace

bool InstallHook(HookRecord* record, HookHandler handler, void* target, uint32_t argCount) noexcept {
  return InstallOne({record, reinterpret_cast<const void*>(handler), target, argCount, EntryStubKind::kRegisterContext});
}

bool InstallTypedHook(HookRecord* record, const void* handler, void* target, uint32_t argCount) noexcept {
  return InstallOne({record, handler, target, argCount, EntryStubKind::kTyped});
}

size_t InstallHooks(const HookInstall* hooks, size_t count) noexcept {
  ExclusiveLock hold(g_installLock);
  bool anyNew = false;
  for (size_t i = 0; i < count; ++i) anyNew = anyNew || (Valid(hooks[i]) && hooks[i].record->state == HookState::kNew);
  if (anyNew) {
    ThreadFreezer others;
    const bool held = others.Freeze();
    for (size_t i = 0; i < count; ++i) {
      if (!Valid(hooks[i])) continue;
      if (held) {
        InstallLocked(hooks[i], &others);
      } else if (hooks[i].record->state == HookState::kNew) {
        hooks[i].record->state = HookState::kFailed;  // as a detour of its own would have failed
      }
    }
  }
  size_t installed = 0;
  for (size_t i = 0; i < count; ++i) {
    if (Valid(hooks[i]) && hooks[i].record->state == HookState::kInstalled) ++installed;
  }
  return installed;
}
