// Capture of untranslated strings, for translators: when the file "QX_Untranslated.txt" exists beside
// the module at start-up, every string number the game fetches without a translation is appended to
// it once per run, with the game's own text, one string a line:
//
//   ID=0000A002h<TAB>Press any key
//
// UTF-8; a backslash, a line break, a carriage return and a tab in the text are written \\ \n \r \t,
// other control characters \xHH. Lines that begin with '#' are notes (the count of dropped strings).
//
// The game's thread never waits on the disk: it formats the line into a bounded queue and goes on;
// a writer thread appends the queue to the file at least once a second, and what is left is written
// at process exit. When the queue is full, strings are dropped and counted. A write that fails (the
// file held without sharing, a full disk) keeps its lines queued for the next flush. The file is
// shared with readers and writers while it is written, never created, and its attributes are left
// alone; deleting it ends the capture.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "base/worker_thread.h"

class UntranslatedCapture {
 public:
  static constexpr size_t kQueueBytes = 1 << 20;  // text waiting for the writer, at most
  static constexpr uint32_t kSeenSlots = 1 << 16;  // string numbers remembered in a run
  static constexpr DWORD kFlushInterval = 1000;   // milliseconds

  UntranslatedCapture() = default;
  UntranslatedCapture(const UntranslatedCapture&) = delete;
  UntranslatedCapture& operator=(const UntranslatedCapture&) = delete;

  // Captures into `path` if that file exists now; false (and capturing nothing) otherwise.
  bool Start(const char* path) noexcept;
  bool Active() const noexcept { return active_.load(std::memory_order_acquire); }

  // From a game thread: the string `number` has no translation and the game's text is `text`.
  void Offer(uint32_t number, const wchar_t* text) noexcept;

  // Appends what waits to the file, after any flush in progress on another thread.
  void Flush() noexcept;
  // The same at the process's exit, where the writer thread no longer runs and may have been
  // stopped holding a lock: never waits, and writes nothing when a lock is taken.
  void FlushAtExit() noexcept;
  uint32_t Dropped() const noexcept { return dropped_.load(); }

 private:
  void Run() noexcept;
  bool MarkSeen(uint32_t number) noexcept;
  int64_t Append(const std::string& text, bool* deleted) noexcept;
  void FlushHeld() noexcept;  // with flushLock_ held

  std::atomic<bool> active_{false};
  char path_[MAX_PATH] = {};
  SRWLOCK flushLock_ = SRWLOCK_INIT;  // one flush at a time, so lines reach the file in order
  SRWLOCK lock_ = SRWLOCK_INIT;  // guards queue_ only; never held around the disk
  std::string queue_;
  std::atomic<uint32_t> dropped_{0};
  uint32_t droppedWritten_ = 0;  // the writer's: the count the file was last told
  std::atomic<uint32_t> seen_[kSeenSlots] = {};  // number + 1, open addressing; 0 is empty
  WorkerThread writer_;  // last: ends before the rest goes (see WorkerThread)
};

// The line for one string, without its line end: "ID=%08Xh", a tab, the escaped UTF-8 text.
std::string UntranslatedLine(uint32_t number, const wchar_t* text);
