// Wine-side timing program (not a test): cycles per call of a Wine export called directly, through
// its trampoline alone, and through a detoured pass-through (jump, detour, trampoline, jump back),
// all in one run. The entry-stub hook adds its own cost on top; this measures the detour path.
#include <windows.h>
#include <x86intrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hooking/detour/detour_attach.h"

namespace {

using MulDivFn = int(WINAPI*)(int, int, int);
using ThreadIdFn = DWORD(WINAPI*)();

// The pass-through hooks reach the real code only through these pointers. They are set to the
// trampolines before AttachDetour runs, because once an export is patched, every call into it
// enters the pass-through and calls through them.
MulDivFn g_mulDivOriginal;
ThreadIdFn g_threadIdOriginal;
int WINAPI MulDivPassThrough(int a, int b, int c) { return g_mulDivOriginal(a, b, c); }
DWORD WINAPI ThreadIdPassThrough() { return g_threadIdOriginal(); }

constexpr int kCallsPerRound = 20000;
constexpr int kRounds = 9;

// Best of several rounds: the least disturbed by the scheduler (and, here, the emulator).
template <typename Call>
double CyclesPerCall(Call call) {
  // The smallest round total wins. For example, with round totals of 410,000, 400,000 and 430,000
  // cycles over 20,000 calls, the result is 400,000 / 20,000 = 20.0 cycles per call.
  uint64_t best = UINT64_MAX;
  for (int round = 0; round < kRounds; ++round) {
    const uint64_t start = __rdtsc();
    for (int i = 0; i < kCallsPerRound; ++i) call(i);
    best = std::min<uint64_t>(best, __rdtsc() - start);
  }
  return static_cast<double>(best) / kCallsPerRound;
}

uint8_t* NewTrampoline() {
  auto* buffer = static_cast<uint8_t*>(
      VirtualAlloc(nullptr, kTrampolineSize, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
  buffer[0] = buffer[1] = 0x90;
  return buffer;
}

// Overhead is taken against the direct time. For example, direct 10.0 and detoured 14.5 print
// "+4.5 (1.45x)".
void Report(const char* name, double direct, double trampoline, double detoured) {
  std::printf("%-20s direct %8.1f  trampoline %8.1f  detoured %8.1f cycles/call  "
              "detour overhead %+.1f (%.2fx)\n",
              name, direct, trampoline, detoured, detoured - direct, detoured / direct);
}

}  // namespace

int main() {
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  // The pointers are volatile so each call reloads them and cannot be inlined or folded. After the
  // detours are attached, the same pointers still hold the export addresses, so calls through them
  // take the detoured path.
  volatile MulDivFn mulDiv = reinterpret_cast<MulDivFn>(reinterpret_cast<void*>(GetProcAddress(kernel32, "MulDiv")));
  volatile ThreadIdFn threadId =
      reinterpret_cast<ThreadIdFn>(reinterpret_cast<void*>(GetProcAddress(kernel32, "GetCurrentThreadId")));
  // Each result is added into a volatile so the calls cannot be dropped as unused.
  volatile int sink = 0;

  const double mulDivDirect = CyclesPerCall([&](int i) { sink += mulDiv(i, 3, 7); });
  const double threadIdDirect = CyclesPerCall([&](int) { sink += threadId(); });

  uint8_t* mulDivTrampoline = NewTrampoline();
  uint8_t* threadIdTrampoline = NewTrampoline();
  g_mulDivOriginal = reinterpret_cast<MulDivFn>(mulDivTrampoline);
  g_threadIdOriginal = reinterpret_cast<ThreadIdFn>(threadIdTrampoline);
  // The second attach runs only if the first succeeded, so the one check below covers both. If the
  // second fails, the first detour stays attached when the program returns 1.
  HookStatus status = AttachDetour(mulDivTrampoline, reinterpret_cast<void*>(mulDiv),
                                   reinterpret_cast<void*>(MulDivPassThrough));
  if (status == HookStatus::kInstalled) {
    status = AttachDetour(threadIdTrampoline, reinterpret_cast<void*>(threadId),
                          reinterpret_cast<void*>(ThreadIdPassThrough));
  }
  if (status != HookStatus::kInstalled) {
    std::printf("attach failed: %s\n", HookStatusName(status));
    return 1;
  }
  // These are volatile copies of the trampoline pointers, so trampoline-only calls pay the same
  // pointer load as the direct ones.
  volatile MulDivFn mulDivCopy = g_mulDivOriginal;
  volatile ThreadIdFn threadIdCopy = g_threadIdOriginal;
  const double mulDivTrampolineOnly = CyclesPerCall([&](int i) { sink += mulDivCopy(i, 3, 7); });
  const double threadIdTrampolineOnly = CyclesPerCall([&](int) { sink += threadIdCopy(); });
  const double mulDivDetoured = CyclesPerCall([&](int i) { sink += mulDiv(i, 3, 7); });
  const double threadIdDetoured = CyclesPerCall([&](int) { sink += threadId(); });

  std::printf("%d calls per round, best of %d rounds\n", kCallsPerRound, kRounds);
  Report("MulDiv", mulDivDirect, mulDivTrampolineOnly, mulDivDetoured);
  Report("GetCurrentThreadId", threadIdDirect, threadIdTrampolineOnly, threadIdDetoured);
  return 0;
}
