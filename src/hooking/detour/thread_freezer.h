// Holding the process's other threads still while a function's entry is rewritten under them.
//
// Code is patched while the game runs: graphics methods when a device is created, the game's
// text routines when a loader brings the module into a running process. A thread stopped on the
// second instruction of an entry would resume in the middle of the new jump. So every other
// thread is suspended for the write, and one whose instruction pointer lies in the bytes being
// replaced is moved to the same instruction's copy in the trampoline first.
//
// A suspended thread may hold the heap lock (or any lock of the game's): between Freeze and the
// end of the freezer's life nothing may allocate, wait or call into code that might. Everything
// the freezer needs is allocated before the first thread is suspended.
//
// Threads started after Freeze took its list are not held; the patch itself stays a single
// atomic store for them (see code_patcher.h).
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "hooking/detour/trampoline_builder.h"

class ThreadFreezer {
 public:
  ThreadFreezer() noexcept = default;
  // Resumes every thread it suspended, on every path.
  ~ThreadFreezer();
  ThreadFreezer(const ThreadFreezer&) = delete;
  ThreadFreezer& operator=(const ThreadFreezer&) = delete;

  // Suspends every other thread of the process and reads where each one stands. Alone in the
  // process, it costs one query and holds nothing. False when a living thread could not be
  // suspended or read (or the list of threads could not be had): no entry may then be patched.
  // One freeze may serve several patches (see InstallHooks).
  bool Freeze() noexcept;

  // Decides where each held thread resumes once the target's entry is the jump. False when one
  // stands between two instruction boundaries of the displaced bytes: no place in the trampoline
  // matches it.
  bool PlanMoves(const TrampolineLayout& layout, uint32_t targetAddress, uint32_t trampolineAddress) noexcept;

  // Moves the threads PlanMoves chose to the trampoline, which must hold its code by now. A
  // moved thread runs the same instructions there whether or not the entry is then patched. False
  // when one could not be moved: the entry must then not be patched.
  bool ApplyMoves() noexcept;

  // How many threads are held (for tests and measurements).
  size_t HeldCount() const noexcept { return held_; }

 private:
  struct Held {
    HANDLE handle;
    bool suspended;
    bool moves;
    uint32_t ip;  // where it stands now
    uint32_t resumeAt;
  };
  void Thaw() noexcept;

  std::vector<Held> threads_;
  size_t held_ = 0;
};
