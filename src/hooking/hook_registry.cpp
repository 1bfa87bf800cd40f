#include <cstring>
#include <new>

#include "hooking/hook_record.h"

HookRegistry::HookRegistry() { InitializeCriticalSection(&lock_); }

// Records stay allocated: detoured code still jumps into them.
HookRegistry::~HookRegistry() { DeleteCriticalSection(&lock_); }

HookRecord* HookRegistry::FindOrCreate(uint32_t target, HookHandler handler) {
  const auto key = std::make_pair(target, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handler)));
  Lock();
  HookRecord* record = nullptr;
  try {
    const auto found = records_.find(key);
    if (found != records_.end()) {
      record = found->second;
    } else {
      record = new HookRecord();
      DWORD previous;
      VirtualProtect(record->entryStub, kHookCodeAreaSize, PAGE_EXECUTE_READWRITE, &previous);
      VirtualProtect(record->trampoline, kHookCodeAreaSize, PAGE_EXECUTE_READWRITE, &previous);
      records_.emplace(key, record);
    }
  } catch (const std::bad_alloc&) {
    record = nullptr;  // the record (if allocated) leaks rather than risk a half-registered pair
  }
  Unlock();
  return record;
}

HookRecord* FindOrCreateHookRecord(void* target, HookHandler handler) {
  return g_hookRegistry.FindOrCreate(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(target)), handler);
}
