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

// The ids of the process's other threads, as a snapshot lists them.
bool OtherThreadIds(std::vector<DWORD>* ids) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  const DWORD process = GetCurrentProcessId();
  const DWORD self = GetCurrentThreadId();
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  bool ok = true;
  try {
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
      if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self) ids->push_back(entry.th32ThreadID);
      entry.dwSize = sizeof entry;
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  CloseHandle(snapshot);
  return ok;
}

}  // namespace

ThreadFreezer::~ThreadFreezer() { Thaw(); }

bool ThreadFreezer::Freeze() noexcept {
  if (AloneInProcess()) return true;
  // Everything is allocated and every handle opened before the first thread stops.
  std::vector<DWORD> ids;
  if (!OtherThreadIds(&ids)) return false;
  try {
    threads_.reserve(ids.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (DWORD id : ids) {
    // A thread that ended since the snapshot cannot be opened, and needs no holding.
    HANDLE handle = OpenThread(kThreadAccess, FALSE, id);
    if (handle != nullptr) threads_.push_back({handle, false, false, 0});
  }
  for (Held& thread : threads_) {
    thread.suspended = SuspendThread(thread.handle) != static_cast<DWORD>(-1);
    if (thread.suspended) {
      ++held_;
    } else if (!HasEnded(thread.handle)) {
      return false;
    }
  }
  return true;
}

bool ThreadFreezer::PlanMoves(const TrampolineLayout& layout, uint32_t targetAddress,
                              uint32_t trampolineAddress) noexcept {
  for (Held& thread : threads_) {
    if (!thread.suspended) continue;
    // Reading the registers also waits until the thread has really stopped: SuspendThread only
    // asks it to.
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_CONTROL;
    if (!GetThreadContext(thread.handle, &context)) return false;
    uint32_t ip = context.Eip;
    const StoppedThread stopped = MoveStoppedThread(layout, targetAddress, trampolineAddress, &ip);
    if (stopped == StoppedThread::kCannotMove) return false;
    thread.moves = stopped == StoppedThread::kMoves;
    thread.resumeAt = ip;
  }
  return true;
}

bool ThreadFreezer::ApplyMoves() noexcept {
  for (const Held& thread : threads_) {
    if (!thread.moves) continue;
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_CONTROL;
    if (!GetThreadContext(thread.handle, &context)) return false;
    context.Eip = thread.resumeAt;
    if (!SetThreadContext(thread.handle, &context)) return false;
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
