/*
 * Maps each (target, handler) address pair to one HookRecord built in place in an executable slot.
 * The lookup and the creation happen under one exclusive lock, so two threads cannot make two
 * records for the same pair.
 */
#include "hooking/hook_registry.h"

#include <new>

#include "base/srw_lock.h"

namespace {

uint32_t AddressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

HookRegistry::HookRegistry() noexcept : slots_(sizeof(HookRecord)) {}

HookRecord* HookRegistry::FindOrCreate(void* target, HookHandler handler) noexcept {
  return FindOrCreate(target, reinterpret_cast<const void*>(handler));
}

HookRecord* HookRegistry::FindOrCreate(void* target, const void* handler) noexcept {
  // Both overloads reach this key, so a HookHandler and the same function passed as const void*
  // find the same record.
  const auto key = std::make_pair(AddressOf(target), AddressOf(handler));
  ExclusiveLock hold(lock_);
  try {
    const auto found = records_.find(key);
    if (found != records_.end()) return found->second;
    void* slot = slots_.Take();
    if (slot == nullptr) return nullptr;
    // A slot that fails to be registered is lost, never handed out twice.
    HookRecord* record = new (slot) HookRecord();
    records_.emplace(key, record);
    return record;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

size_t HookRegistry::Size() const noexcept {
  ExclusiveLock hold(lock_);
  return records_.size();
}

bool HookRegistry::OwnsRecord(const HookRecord* record) const noexcept {
  ExclusiveLock hold(lock_);
  return slots_.Owns(record);
}
