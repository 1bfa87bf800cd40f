#include "hooking/detour/thread_freezer.h"

#include <tlhelp32.h>

#include <new>

namespace {

constexpr DWORD kThreadAccess =
    THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_SET_CONTEXT | THREAD_QUERY_INFORMATION | SYNCHRONIZE;
constexpr ULONG kThreadAmILastThread = 12;

using QueryThreadFn = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

// One query instead of a snapshot of every thread on the system: installing hooks before the
// game starts its threads is the common case.
bool AloneInProcess() {
  static const auto query = reinterpret_cast<QueryThreadFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
  ULONG last = 0;
  return query != nullptr && query(GetCurrentThread(), kThreadAmILastThread, &last, sizeof last, nullptr) >= 0 &&
         last != 0;
}

bool HasEnded(HANDLE thread) { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }

// eip, esp, ebp and the flags: all a move needs, and all it writes back.
bool ReadControlRegisters(HANDLE thread, CONTEXT* context) {
  *context = CONTEXT{};
  context->ContextFlags = CONTEXT_CONTROL;
  return GetThreadContext(thread, context) != FALSE;
}

// The process's other threads, opened: walked one after the other where the system can (a
// fraction of a millisecond), else read from a snapshot of every thread on the system (under Wine
// about 17 ms each time).
using NextThreadFn = LONG(NTAPI*)(HANDLE process, HANDLE thread, ACCESS_MASK access, ULONG attributes,
                                  ULONG flags, HANDLE* next);
constexpr LONG kNoMoreEntries = static_cast<LONG>(0x8000001A);

bool WalkOtherThreads(NextThreadFn next, std::vector<HANDLE>* threads) {
  const DWORD self = GetCurrentThreadId();
  HANDLE cursor = nullptr;
  LONG status = 0;
  for (;;) {
    HANDLE thread = nullptr;
    status = next(GetCurrentProcess(), cursor, kThreadAccess, 0, 0, &thread);
    // Our own handle was only the walk's cursor; the others' are kept in the list.
    if (cursor != nullptr && GetThreadId(cursor) == self) CloseHandle(cursor);
    if (status < 0) break;
    cursor = thread;
    if (GetThreadId(thread) == self) continue;
    try {
      threads->push_back(thread);
    } catch (...) {
      CloseHandle(thread);
      throw;
    }
  }
  return status == kNoMoreEntries;
}

bool SnapshotOtherThreads(std::vector<HANDLE>* threads) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  const DWORD process = GetCurrentProcessId();
  const DWORD self = GetCurrentThreadId();
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self) {
      // A thread that ended since the snapshot cannot be opened, and needs no holding.
      HANDLE thread = OpenThread(kThreadAccess, FALSE, entry.th32ThreadID);
      if (thread != nullptr) threads->push_back(thread);
    }
    entry.dwSize = sizeof entry;
  }
  CloseHandle(snapshot);
  return true;
}

bool OpenOtherThreads(std::vector<HANDLE>* threads) {
  static const auto next = reinterpret_cast<NextThreadFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtGetNextThread")));
  try {
    if (next != nullptr && WalkOtherThreads(next, threads)) return true;
    for (HANDLE thread : *threads) CloseHandle(thread);
    threads->clear();
    return SnapshotOtherThreads(threads);
  } catch (const std::bad_alloc&) {
    for (HANDLE thread : *threads) CloseHandle(thread);
    threads->clear();
    return false;
  }
}

}  // namespace

ThreadFreezer::~ThreadFreezer() { Thaw(); }

bool ThreadFreezer::Freeze() noexcept {
  if (AloneInProcess()) return true;
  // Everything is allocated and every handle opened before the first thread stops.
  std::vector<HANDLE> opened;
  const bool listed = OpenOtherThreads(&opened);
  try {
    threads_.reserve(opened.size());
  } catch (const std::bad_alloc&) {
    for (HANDLE thread : opened) CloseHandle(thread);
    return false;
  }
  for (HANDLE thread : opened) threads_.push_back({thread, false, false, 0, 0});
  if (!listed) return false;
  for (Held& thread : threads_) {
    thread.suspended = SuspendThread(thread.handle) != static_cast<DWORD>(-1);
    if (thread.suspended) {
      ++held_;
    } else if (!HasEnded(thread.handle)) {
      return false;
    }
  }
  // Where each one stands. Reading the registers also waits until the thread has really stopped:
  // SuspendThread only asks it to. Held, it stays there (but for the moves made here).
  CONTEXT context;
  for (Held& thread : threads_) {
    if (!thread.suspended) continue;
    if (!ReadControlRegisters(thread.handle, &context)) return false;
    thread.ip = context.Eip;
  }
  return true;
}

bool ThreadFreezer::PlanMoves(const TrampolineLayout& layout, uint32_t targetAddress,
                              uint32_t trampolineAddress) noexcept {
  for (Held& thread : threads_) {
    thread.moves = false;
    if (!thread.suspended) continue;
    uint32_t ip = thread.ip;
    const StoppedThread stopped = MoveStoppedThread(layout, targetAddress, trampolineAddress, &ip);
    if (stopped == StoppedThread::kCannotMove) return false;
    thread.moves = stopped == StoppedThread::kMoves;
    thread.resumeAt = ip;
  }
  return true;
}

bool ThreadFreezer::ApplyMoves() noexcept {
  CONTEXT context;
  for (Held& thread : threads_) {
    if (!thread.moves) continue;
    if (!ReadControlRegisters(thread.handle, &context)) return false;
    context.Eip = thread.resumeAt;
    if (!SetThreadContext(thread.handle, &context)) return false;
    thread.ip = thread.resumeAt;
    thread.moves = false;
  }
  return true;
}

void ThreadFreezer::Thaw() noexcept {
  for (Held& thread : threads_) {
    if (thread.suspended) ResumeThread(thread.handle);
    CloseHandle(thread.handle);
  }
  threads_.clear();
  held_ = 0;
}
