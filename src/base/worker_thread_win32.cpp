/*
 * Runs a caller's function on its own thread and ends it cooperatively: Stop sets a manual-reset
 * event that Sleep waits on, and Join also waits for the thread's handle.
 */
#include "base/worker_thread.h"

bool WorkerThread::Start(void (*run)(void*), void* context) noexcept {
  if (run == nullptr || thread_ != nullptr) return false;
  // Manual-reset, so once set every later Sleep returns false at once.
  if (stop_ == nullptr) stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (stop_ == nullptr) return false;
  launch_ = Launch{run, context};
  // The thread reads launch_ through a pointer, so this object must outlive it; 64 KiB is
  // reserved, not committed.
  thread_ = CreateThread(nullptr, 64 * 1024, &Main, &launch_, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  return thread_ != nullptr;
}

DWORD WINAPI WorkerThread::Main(void* launch) {
  const Launch& what = *static_cast<const Launch*>(launch);
  what.run(what.context);
  return 0;
}

void WorkerThread::Stop() noexcept {
  if (stop_ != nullptr) SetEvent(stop_);
}

bool WorkerThread::Sleep(DWORD milliseconds) const noexcept {
  return stop_ != nullptr && WaitForSingleObject(stop_, milliseconds) == WAIT_TIMEOUT;
}

void WorkerThread::Join() noexcept {
  Stop();
  if (thread_ != nullptr) {
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
}

WorkerThread::~WorkerThread() {
  Join();
  if (stop_ != nullptr) CloseHandle(stop_);
}
