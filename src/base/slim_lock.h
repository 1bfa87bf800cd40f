// Scoped holds of a slim reader/writer lock: many readers at once, or one writer.
#pragma once
#include <windows.h>

// Scoped holds of an SRW lock: each constructor acquires it, shared or exclusive, and its
// destructor releases it on every exit from the scope; copying is deleted, since a copy would
// release twice.
class SlimLockShared {
 public:
  explicit SlimLockShared(SRWLOCK& lock) noexcept : lock_(lock) { AcquireSRWLockShared(&lock_); }
  ~SlimLockShared() { ReleaseSRWLockShared(&lock_); }
  SlimLockShared(const SlimLockShared&) = delete;
  SlimLockShared& operator=(const SlimLockShared&) = delete;

 private:
  // Referenced, not owned: the lock must outlive the hold.
  SRWLOCK& lock_;
};

class SlimLockExclusive {
 public:
  explicit SlimLockExclusive(SRWLOCK& lock) noexcept : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
  ~SlimLockExclusive() { ReleaseSRWLockExclusive(&lock_); }
  SlimLockExclusive(const SlimLockExclusive&) = delete;
  SlimLockExclusive& operator=(const SlimLockExclusive&) = delete;

 private:
  SRWLOCK& lock_;
};
