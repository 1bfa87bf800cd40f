#include <cstring>

#include "hooking/detour/detour_attach.h"
#include "hooking/entry_stub.h"
#include "hooking/hook_record.h"

bool InstallHook(HookRecord* record, HookHandler handler, void* target, uint32_t argCount) {
  if (record == nullptr || argCount > kMaxHookArgCount || handler == nullptr || target == nullptr) return false;

  g_hookRegistry.Lock();
  uint32_t used;
  std::memcpy(&used, record->trampoline, sizeof used);
  if (used != 0) {  // installed before, successfully or not
    g_hookRegistry.Unlock();
    return true;
  }
  record->target = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(target));
  record->handler = handler;
  record->argCount = argCount;
  std::memset(record->entryStub, 0, kHookCodeAreaSize);
  std::memset(record->trampoline, 0, kHookCodeAreaSize);
  WriteEntryStub(record->entryStub, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record->entryStub)),
                 static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record)),
                 static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handler)), argCount);
  record->trampoline[0] = 0x90;
  record->trampoline[1] = 0x90;
  const bool attached = AttachDetour(record->trampoline, target, record->entryStub);
  g_hookRegistry.Unlock();
  return attached;
}
