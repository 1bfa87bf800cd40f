#include "support/parked_thread.h"

#include <cstring>

extern "C" {
// The thread's procedure: a spin on itself until the test rebuilds the thread as a call.
DWORD WINAPI qx_parked_spin(void*);
// Where the rebuilt call returns: the procedure's own return, so the thread ends with the call's
// eax as its exit code.
void qx_parked_return();
}

__asm__(
    ".text\n"
    ".globl _qx_parked_spin@4\n"
    "_qx_parked_spin@4:\n"
    "  jmp _qx_parked_spin@4\n"
    ".globl _qx_parked_return\n"
    "_qx_parked_return:\n"
    "  ret $4\n");

namespace {

constexpr DWORD kRegisters = CONTEXT_CONTROL | CONTEXT_INTEGER;

uint32_t AddressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

ParkedThread::ParkedThread(const void* function, uint32_t ecx, std::initializer_list<uint32_t> args,
                           int prologueSteps) {
  // push ebp, then mov ebp, esp in either of its encodings (assemblers write 89 E5).
  const auto* entry = static_cast<const uint8_t*>(function);
  const bool framePrologue = entry[0] == 0x55 && ((entry[1] == 0x8B && entry[2] == 0xEC) || (entry[1] == 0x89 && entry[2] == 0xE5));
  if (!framePrologue || prologueSteps < 0 || prologueSteps > 2) return;
  thread_ = CreateThread(nullptr, 0, qx_parked_spin, nullptr, 0, nullptr);
  if (thread_ == nullptr) return;
  running_ = true;

  // Stop it once it spins in its procedure (not while it is still being started).
  CONTEXT context = {};
  for (int attempt = 0; attempt < 5000; ++attempt) {
    SuspendThread(thread_);
    context.ContextFlags = kRegisters;
    if (GetThreadContext(thread_, &context) && context.Eip == AddressOf(reinterpret_cast<void*>(qx_parked_spin))) {
      break;
    }
    ResumeThread(thread_);
    context.Eip = 0;
    Sleep(1);
  }
  if (context.Eip != AddressOf(reinterpret_cast<void*>(qx_parked_spin))) return;
  running_ = false;

  // The call as the caller made it: arguments, then the return address.
  auto* stack = reinterpret_cast<uint32_t*>(context.Esp);
  stack -= args.size();
  std::memcpy(stack, args.begin(), args.size() * sizeof(uint32_t));
  *--stack = AddressOf(reinterpret_cast<void*>(qx_parked_return));
  uint32_t ip = AddressOf(function);
  if (prologueSteps >= 1) {  // push ebp
    *--stack = context.Ebp;
    ip += 1;
  }
  if (prologueSteps >= 2) {  // mov ebp, esp
    context.Ebp = AddressOf(stack);
    ip += 2;
  }
  context.Esp = AddressOf(stack);
  context.Ecx = ecx;
  context.Eip = ip;
  context.ContextFlags = kRegisters;
  parked_ = SetThreadContext(thread_, &context) != FALSE;
}

ParkedThread::~ParkedThread() {
  if (thread_ == nullptr) return;
  // A thread never released (or still spinning) must not run on from where the test left it.
  if (WaitForSingleObject(thread_, 0) != WAIT_OBJECT_0) TerminateThread(thread_, 0xDEAD);
  CloseHandle(thread_);
}

uint32_t ParkedThread::InstructionPointer() const {
  CONTEXT context = {};
  context.ContextFlags = CONTEXT_CONTROL;
  return parked_ && !running_ && GetThreadContext(thread_, &context) ? context.Eip : 0;
}

bool ParkedThread::SetInstructionPointer(uint32_t ip) {
  CONTEXT context = {};
  context.ContextFlags = CONTEXT_CONTROL;
  if (!parked_ || running_ || !GetThreadContext(thread_, &context)) return false;
  context.Eip = ip;
  return SetThreadContext(thread_, &context) != FALSE;
}

bool ParkedThread::Finish(uint32_t* eax) {
  if (!parked_ || running_) return false;
  running_ = true;
  ResumeThread(thread_);
  DWORD code = 0;
  if (WaitForSingleObject(thread_, 5000) != WAIT_OBJECT_0 || !GetExitCodeThread(thread_, &code)) return false;
  *eax = code;
  return true;
}
