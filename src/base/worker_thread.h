// A background thread of the module's own (the dictionary's watcher, the capture's writer, the
// replacement files' watcher): started once, asked to end with Stop, which never waits — at
// process exit the loader lock is held and a thread cannot end meanwhile.
//
// The module never destroys its long-lived objects. Tests do: the destructor stops the thread and
// waits for it, so the owner declares its WorkerThread as its last member (destroyed first, while
// everything the thread reads still exists), or calls Join in its own destructor before it frees
// what the thread reads.
#pragma once
#include <windows.h>

class WorkerThread {
 public:
  WorkerThread() = default;
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Runs run(context) on a new thread with a small stack. False when no thread could be had.
  bool Start(void (*run)(void* context), void* context) noexcept;
  bool Started() const noexcept { return thread_ != nullptr; }
  // Asks the thread to end; never waits for it.
  void Stop() noexcept;
  // Asks the thread to end and waits until it has (never from the thread itself, nor at process
  // exit).
  void Join() noexcept;
  // From the thread: waits up to `milliseconds`; false once Stop was called.
  bool Sleep(DWORD milliseconds) const noexcept;
  // The event Stop sets, for a thread that waits on other handles too.
  HANDLE StopEvent() const noexcept { return stop_; }

 private:
  struct Launch {
    void (*run)(void*);
    void* context;
  };
  static DWORD WINAPI Main(void* launch);

  Launch launch_{};
  HANDLE stop_ = nullptr;
  HANDLE thread_ = nullptr;
};
