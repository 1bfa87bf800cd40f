#include "base/guarded_read.h"

#include <windows.h>

#include "base/thread_word.h"

namespace {

// The visit a thread runs now: the range it may read and where its guarded call resumes.
struct GuardedVisit {
  uintptr_t begin;
  size_t length;
  uint32_t resumeEsp;
};

}  // namespace

extern "C" {
// cdecl: calls visit(context); 1 when it returned, 0 when a fault ended it. Stores, through
// resumeEsp, the stack pointer at which a fault resumes.
int qx_guarded_run(void (*visit)(void*), void* context, uint32_t* resumeEsp);
extern const uint8_t qx_guarded_run_fault[];
}

// The callee-saved registers are pushed before the stack pointer is recorded: resuming at the
// fault label with that stack pointer pops them back as they were at the call, whatever frames
// the visit had built on top.
__asm__(
    ".text\n"
    ".globl _qx_guarded_run\n"
    "_qx_guarded_run:\n"
    "  pushl %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  movl 28(%esp), %eax\n"
    "  movl %esp, (%eax)\n"
    "  pushl 24(%esp)\n"
    "  call *24(%esp)\n"
    "  addl $4, %esp\n"
    "  movl $1, %eax\n"
    "  jmp 1f\n"
    ".globl _qx_guarded_run_fault\n"
    "_qx_guarded_run_fault:\n"
    "  xorl %eax, %eax\n"
    "1:\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n");

namespace {

// Read straight from the TEB: the handler sees every exception of every thread, and must not
// change a thread's last-error value on the way.
ThreadWord g_currentVisit;

bool IsReadFault(DWORD code) {
  return code == EXCEPTION_ACCESS_VIOLATION || code == STATUS_GUARD_PAGE_VIOLATION || code == EXCEPTION_IN_PAGE_ERROR;
}

// The fault already took the guard away; put it back unless the page changed again meanwhile.
void RearmGuard(uintptr_t at) {
  MEMORY_BASIC_INFORMATION info;
  if (VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info) == 0 || info.State != MEM_COMMIT ||
      (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) {
    return;
  }
  DWORD old = 0;
  VirtualProtect(reinterpret_cast<void*>(at), 1, info.Protect | PAGE_GUARD, &old);
}

LONG CALLBACK EndVisitAtFault(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD* record = exception->ExceptionRecord;
  if (!IsReadFault(record->ExceptionCode) || record->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
  const auto* visit = reinterpret_cast<const GuardedVisit*>(static_cast<uintptr_t>(g_currentVisit.Get()));
  const uintptr_t address = record->ExceptionInformation[1];
  if (visit == nullptr || address - visit->begin >= visit->length) return EXCEPTION_CONTINUE_SEARCH;
  if (record->ExceptionCode == STATUS_GUARD_PAGE_VIOLATION) RearmGuard(address);
  exception->ContextRecord->Esp = visit->resumeEsp;
  exception->ContextRecord->Eip = reinterpret_cast<uintptr_t>(qx_guarded_run_fault);
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

GuardedRead::GuardedRead() noexcept
    : handler_(g_currentVisit.available() ? AddVectoredExceptionHandler(1, EndVisitAtFault) : nullptr) {}

GuardedRead::~GuardedRead() {
  if (handler_ != nullptr) RemoveVectoredExceptionHandler(handler_);
}

bool GuardedRead::RunGuarded(const void* from, size_t length, void (*visit)(void*), void* context) const noexcept {
  if (handler_ == nullptr) return false;
  GuardedVisit current{reinterpret_cast<uintptr_t>(from), length, 0};
  // A visit may run inside another's (the handler resumes the innermost).
  const uint32_t outer = g_currentVisit.Get();
  g_currentVisit.Set(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&current)));
  const bool completed = qx_guarded_run(visit, context, &current.resumeEsp) != 0;
  g_currentVisit.Set(outer);
  return completed;
}
