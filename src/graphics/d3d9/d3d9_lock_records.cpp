/*
 * Keeps the records in a fixed array searched linearly, where a cleared entry (null object, level
 * 0) is free. Record, Drop and Take each search it under the exclusive lock, and held_ counts the
 * entries in use so Drop and Take can skip an empty table.
 */
#include "graphics/d3d9/d3d9_lock_records.h"

#include "base/srw_lock.h"

D3d9LockRecords::Entry* D3d9LockRecords::Find(const void* object, uint32_t level) noexcept {
  for (Entry& entry : entries_) {
    if (entry.object == object && entry.level == level) return &entry;
  }
  return nullptr;
}

void D3d9LockRecords::Record(const void* object, uint32_t level, const LockedLevel9& locked) noexcept {
  if (object == nullptr) return;
  ExclusiveLock hold(lock_);
  Entry* entry = Find(object, level);
  if (entry == nullptr) {
    // Looking up the null key claims a free entry; with all 32 in use, this lock goes unrecorded.
    entry = Find(nullptr, 0);
    if (entry == nullptr) return;
    held_ = held_ + 1;
  }
  *entry = Entry{object, level, locked};
}

void D3d9LockRecords::Drop(const void* object, uint32_t level) noexcept {
  if (object == nullptr || Empty()) return;
  ExclusiveLock hold(lock_);
  if (Entry* entry = Find(object, level)) {
    *entry = Entry{};
    held_ = held_ - 1;
  }
}

bool D3d9LockRecords::Take(const void* object, uint32_t level, LockedLevel9* locked) noexcept {
  if (object == nullptr || Empty()) return false;
  ExclusiveLock hold(lock_);
  Entry* entry = Find(object, level);
  if (entry == nullptr) return false;
  *locked = entry->locked;
  *entry = Entry{};
  held_ = held_ - 1;
  return true;
}
