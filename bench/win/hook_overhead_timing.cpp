// What a hook costs. Per call: the same function called directly, through a pass-through hook with
// the register-saving stub (detour, entry stub, handler, CallOriginal, trampoline), and through a
// typed pass-through hook (detour, two-instruction stub, handler, trampoline), best of several
// rounds. Per install: detouring a fresh copy while the process's other threads are held still,
// one hook at a time and a table of hooks at once, with no other thread, and with other threads
// sleeping or busy.
// Not a test: run it under Wine and read the figures.
#include <windows.h>
#include <intrin.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "hooking/detour/thread_freezer.h"
#include "hooking/pass_through_handler.h"
#include "hooking/hook_table.h"
#include "hooking/typed_hook.h"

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

void* CopyOfBenchAdd() {
  void* copy = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
  std::memcpy(copy, reinterpret_cast<void*>(&BenchAdd), 32);
  return copy;
}

double NowMicroseconds() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return 1e6 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Median time of one install, each on a fresh copy of the function; the copies and their records
// are made before the clock runs. Also says how many threads a freeze held.
void TimeInstalls(HookRegistry& registry, const char* what) {
  constexpr int kInstalls = 41;
  std::vector<void*> copies;
  std::vector<HookRecord*> records;
  for (int i = 0; i < kInstalls; ++i) {
    copies.push_back(CopyOfBenchAdd());
    records.push_back(FindOrCreateHookRecord(registry, copies.back(), PassThroughHandler));
  }
  std::vector<double> times;
  for (int i = 0; i < kInstalls; ++i) {
    const double from = NowMicroseconds();
    const HookStatus status = InstallHook(records[i], PassThroughHandler, copies[i], 2);
    times.push_back(NowMicroseconds() - from);
    if (status != HookStatus::kInstalled) std::printf("  install failed: %s\n", HookStatusName(status));
  }
  std::sort(times.begin(), times.end());
  // The same number of hooks as one table: the other threads are held once for all of them.
  std::vector<HookInstall> table;
  for (int i = 0; i < kInstalls; ++i) {
    void* copy = CopyOfBenchAdd();
    table.push_back({FindOrCreateHookRecord(registry, copy, PassThroughHandler),
                     reinterpret_cast<const void*>(&PassThroughHandler), copy, 2});
  }
  const double from = NowMicroseconds();
  const size_t installed = InstallHooks(table.data(), table.size());
  const double perHookInTable = (NowMicroseconds() - from) / kInstalls;
  if (installed != table.size()) std::printf("  table install failed\n");
  ThreadFreezer probe;
  probe.Freeze();
  std::printf("install, %-24s %8.1f us alone, %8.1f us in a table of %d   (%zu other threads held)\n", what,
              times[kInstalls / 2], perHookInTable, kInstalls, probe.HeldCount());
}

}  // namespace

int main() {
  void* plain = CopyOfBenchAdd();
  void* full = CopyOfBenchAdd();
  void* typed = CopyOfBenchAdd();
  const double direct = CyclesPerCall(reinterpret_cast<AddFn>(plain));
  static HookRegistry registry;
  HookStatus status = HookTarget(registry, full, PassThroughHandler, 2);
  if (status == HookStatus::kInstalled) status = HookTyped<AddFn>(registry, typed, TypedPassThrough<AddFn>::Handler);
  if (status != HookStatus::kInstalled) {
    std::printf("hook failed: %s\n", HookStatusName(status));
    return 1;
  }
  const double hooked = CyclesPerCall(reinterpret_cast<AddFn>(full));
  const double typedHooked = CyclesPerCall(reinterpret_cast<AddFn>(typed));
  std::printf("direct call:             %8.1f cycles\n", direct);
  std::printf("through pass-through:    %8.1f cycles\n", hooked);
  std::printf("through typed:           %8.1f cycles\n", typedHooked);
  std::printf("added per call:          %8.1f cycles register-saving stub (%.2fx), %.1f cycles typed (%.2fx)\n",
              hooked - direct, hooked / direct, typedHooked - direct, typedHooked / direct);
  std::printf("typed adds %.1fx less than the register-saving stub\n", (hooked - direct) / (typedHooked - direct));

  TimeInstalls(registry, "as the process started");
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      while (!stop) Sleep(1);
    });
  }
  TimeInstalls(registry, "4 more threads sleeping");
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&] {
      while (!stop) {
      }
    });
  }
  TimeInstalls(registry, "and 2 busy");
  stop = true;
  for (std::thread& thread : threads) thread.join();
  return 0;
}
