// The dictionary the string fetch uses, reloaded when its file changes on disk, so a translator who
// saves the file sees the change in the running game.
//
// A background thread looks at the file's write time and size at most twice a second. A change is
// loaded once the file has stayed the same for one look (a file still being written is not taken),
// into a dictionary of its own; a file that fails to load leaves the current one in use. The new
// dictionary is published with one atomic store, and the string fetch pays one atomic load.
//
// A replaced dictionary is freed only after a grace period that is far longer than any string
// fetch holds an entry; at most one replaced dictionary waits at a time (a further reload waits for
// it), so memory stays bounded however often the file is saved. The dictionary start-up loaded is
// never freed.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

class QXCStringDict;

class LiveDictionary {
 public:
  static constexpr DWORD kLookInterval = 500;   // milliseconds between looks at the file
  static constexpr DWORD kGracePeriod = 2000;   // milliseconds a replaced dictionary is kept

  explicit LiveDictionary(const QXCStringDict* initial) noexcept : current_(initial), initial_(initial) {}
  LiveDictionary(const LiveDictionary&) = delete;
  LiveDictionary& operator=(const LiveDictionary&) = delete;

  const QXCStringDict* Current() const noexcept { return current_.load(std::memory_order_acquire); }

  // Starts watching `path` (copied). False when the thread cannot be started; the dictionary then
  // simply stays as it is.
  bool Watch(const char* path) noexcept;
  // Asks the thread to end; never waits for it (the process may be exiting under the loader lock).
  void Stop() noexcept;
  // How many times a changed file was loaded and published; for tests.
  uint32_t Reloads() const noexcept { return reloads_.load(); }

 private:
  static DWORD WINAPI ThreadMain(void* self);
  void Run() noexcept;
  bool TryReload() noexcept;
  void FreeRetiredIfDue(bool wait) noexcept;

  std::atomic<const QXCStringDict*> current_;
  const QXCStringDict* const initial_;
  // The watcher thread's own state.
  char path_[MAX_PATH] = {};
  HANDLE stop_ = nullptr;
  const QXCStringDict* retired_ = nullptr;
  ULONGLONG retiredAt_ = 0;
  std::atomic<uint32_t> reloads_{0};
};
