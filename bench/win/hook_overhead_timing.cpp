// Cycles a hook adds to a call: the same function called directly and through a pass-through
// hook (detour, entry stub, handler, CallOriginal, trampoline), best of several rounds.
// Not a test: run it under Wine and read the figures.
#include <windows.h>
#include <intrin.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hooking/pass_through_handler.h"
#include "hooking/hook_table.h"

extern "C" uint32_t __stdcall BenchAdd(uint32_t a, uint32_t b);
__asm__(
    ".text\n"
    ".globl _BenchAdd@8\n"
    "_BenchAdd@8:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  movl 8(%ebp), %eax\n"
    "  addl 12(%ebp), %eax\n"
    "  popl %ebp\n"
    "  ret $8\n");

namespace {

using AddFn = uint32_t(__stdcall*)(uint32_t, uint32_t);

double CyclesPerCall(AddFn fn) {
  constexpr int kCalls = 20000;
  double best = 1e30;
  for (int round = 0; round < 9; ++round) {
    volatile uint32_t sink = 0;
    const unsigned long long start = __rdtsc();
    for (int i = 0; i < kCalls; ++i) sink = fn(sink, 1);
    const unsigned long long end = __rdtsc();
    best = std::min(best, static_cast<double>(end - start) / kCalls);
  }
  return best;
}

}  // namespace

int main() {
  void* copy = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
  std::memcpy(copy, reinterpret_cast<void*>(&BenchAdd), 32);
  const double direct = CyclesPerCall(reinterpret_cast<AddFn>(copy));
  static HookRegistry registry;
  const HookStatus status = HookTarget(registry, copy, PassThroughHandler, 2);
  if (status != HookStatus::kInstalled) {
    std::printf("hook failed: %s\n", HookStatusName(status));
    return 1;
  }
  const double hooked = CyclesPerCall(reinterpret_cast<AddFn>(copy));
  std::printf("direct call:            %8.1f cycles\n", direct);
  std::printf("through pass-through:   %8.1f cycles\n", hooked);
  std::printf("added per call:         %8.1f cycles (%.2fx)\n", hooked - direct, hooked / direct);
  return 0;
}
