// The locks of whole texture levels in progress: what an unlock needs of the lock it ends (the
// locked pitch and bits) kept in the module, so that neither the lock nor the unlock writes the
// game's objects' private data (an allocation under the runtime's lock, every time).
//
// A record is keyed by object and level (a texture's level, or a level-0 surface as level 0) and
// lives from the lock that wrote it to the unlock that takes it; any lock of that object and
// level that is not a whole-level one drops it, so an unlock never uses bits of an older lock.
// Locks of different objects run on any threads at once; the table's own lock is held for a few
// instructions and never around a call into the runtime, so handlers nested inside the runtime's
// lock (Wine forwards a texture's lock through its level's surface) cannot wait on each other.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

struct LockedLevel9 {
  INT pitch;
  void* bits;
};

class D3d9LockRecords {
 public:
  // Whole-level locks held at once, over all textures: a game locks a handful. When every entry is
  // taken the new lock goes unrecorded and its unlock inspects nothing.
  static constexpr size_t kEntries = 32;

  D3d9LockRecords() = default;
  D3d9LockRecords(const D3d9LockRecords&) = delete;
  D3d9LockRecords& operator=(const D3d9LockRecords&) = delete;

  // The lock of `level` of `object` was a whole-level lock that mapped `locked`.
  void Record(const void* object, uint32_t level, const LockedLevel9& locked) noexcept;
  // Any other lock of it: whatever an earlier lock left goes.
  void Drop(const void* object, uint32_t level) noexcept;
  // At the unlock: the record of the lock it ends, taken out of the table. False without one.
  bool Take(const void* object, uint32_t level, LockedLevel9* locked) noexcept;
  // Whether any record is held: lets an unlock with nothing recorded skip the table.
  bool Empty() const noexcept { return held_ == 0; }

 private:
  struct Entry {
    const void* object;
    uint32_t level;
    LockedLevel9 locked;
  };

  Entry* Find(const void* object, uint32_t level) noexcept;

  SRWLOCK lock_ = SRWLOCK_INIT;
  Entry entries_[kEntries] = {};
  volatile LONG held_ = 0;  // entries in use; written under the lock
};
