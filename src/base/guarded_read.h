// Reading this process's own memory in place where another thread may decommit or re-protect it
// between the moment the reader asked the memory map and the moment it reads.
//
// ReadProcessMemory never faults, but under Wine each call is a round trip to the server, even on
// the own process, and it copies. Here the reader runs a visit of the memory where it lies, inside
// a guarded call: while a GuardedRead exists, a vectored exception handler (first in line) turns a
// read fault of the visiting thread inside the range being visited into a false result, resuming
// at the guarded call's end. The game never sees the exception. A guard page the visit ran into
// gets its guard back, since the visit took it away without being the page's owner.
//
// The visit is abandoned at the fault: its frames are skipped, not unwound. So it must hold
// nothing that needs releasing (no lock, no allocation, no object with a destructor), and must
// leave what it updates consistent at every read. A fault anywhere else is not touched: it is a
// fault like any other.
#pragma once
#include <cstddef>
#include <cstdint>

class GuardedRead {
 public:
  GuardedRead() noexcept;
  ~GuardedRead();
  GuardedRead(const GuardedRead&) = delete;
  GuardedRead& operator=(const GuardedRead&) = delete;

  // False when the handler could not be registered: Visit must not be used then.
  bool available() const noexcept { return handler_ != nullptr; }

  // Runs visit() on this thread, which may read [from, from + length) in place. False when such a
  // read faulted (visit() then stopped at that read) or when the read is not available.
  template <typename Visit>
  bool Run(const void* from, size_t length, Visit& visit) const noexcept {
    return RunGuarded(from, length, [](void* context) { (*static_cast<Visit*>(context))(); }, &visit);
  }

 private:
  bool RunGuarded(const void* from, size_t length, void (*visit)(void*), void* context) const noexcept;

  void* handler_;
};
