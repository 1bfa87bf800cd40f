// The hooking core on real code: entry stubs, the register contract of CallOriginal, record
// states, several handlers on one target, recursion, threads, a misaligned game stack, and
// threads stopped inside an entry while it is patched.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "hooking/entry_stub.h"
#include "hooking/pass_through_handler.h"
#include "hooking/hook_table.h"
#include "hooking/run_handler.h"
#include "support/hook_status_printer.h"
#include "support/parked_thread.h"

// Targets with exactly known behaviour, and thunks that show what the caller sees in registers.
extern "C" {
// stdcall, 2 args: eax = a + b; leaves edx = 0x0BADF00D (a caller must never see it through a hook).
uint32_t __stdcall TargetAdd(uint32_t a, uint32_t b);
// thiscall-style, 2 args: eax = ecx + a + b.
uint32_t TargetThisAdd(uint32_t a, uint32_t b);
// stdcall, no args: eax = 7.
uint32_t __stdcall TargetSeven();
// Calls the two-argument `fn` with ecx = object and edx = 0x12345678; stores the ecx and edx the
// caller sees after the return.
uint32_t CallWithRegisters(void* fn, uint32_t object, uint32_t a, uint32_t b, uint32_t* ecxAfter, uint32_t* edxAfter);
// Calls stdcall(a, b) `fn` from a stack deliberately misaligned to 4 (not 16) bytes.
uint32_t CallFromMisalignedStack(void* fn, uint32_t a, uint32_t b);
}

__asm__(
    ".text\n"
    ".globl _TargetAdd@8\n"
    "_TargetAdd@8:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  movl 8(%ebp), %eax\n"
    "  addl 12(%ebp), %eax\n"
    "  movl $0x0BADF00D, %edx\n"
    "  popl %ebp\n"
    "  ret $8\n"
    ".globl _TargetThisAdd\n"
    "_TargetThisAdd:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  movl 8(%ebp), %eax\n"
    "  addl 12(%ebp), %eax\n"
    "  addl %ecx, %eax\n"
    "  popl %ebp\n"
    "  ret $8\n"
    ".globl _TargetSeven@0\n"
    "_TargetSeven@0:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  movl $7, %eax\n"
    "  popl %ebp\n"
    "  ret\n"
    ".globl _CallWithRegisters\n"
    "_CallWithRegisters:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  pushl 20(%ebp)\n"           // b
    "  pushl 16(%ebp)\n"           // a
    "  movl 12(%ebp), %ecx\n"      // object
    "  movl $0x12345678, %edx\n"
    "  call *8(%ebp)\n"
    "  movl 24(%ebp), %ebx\n"
    "  movl %ecx, (%ebx)\n"
    "  movl 28(%ebp), %ebx\n"
    "  movl %edx, (%ebx)\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n"
    ".globl _CallFromMisalignedStack\n"
    "_CallFromMisalignedStack:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  andl $-16, %esp\n"
    "  subl $4, %esp\n"            // 16n - 4, then two pushes: the callee's frame is off by 4
    "  pushl 16(%ebp)\n"
    "  pushl 12(%ebp)\n"
    "  call *8(%ebp)\n"
    "  movl %ebp, %esp\n"
    "  popl %ebp\n"
    "  ret\n");

namespace {

// One registry for the whole program, as the module has one.
HookRegistry& Registry() {
  static HookRegistry registry;
  return registry;
}

// Each test gets fresh targets: a record is installed once per process, so copy the target code
// into executable memory per test and hook the copy.
void* CopyOf(void* function, size_t size = 64) {
  void* copy = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
  std::memcpy(copy, function, size);
  return copy;
}

void* Hook(void* target, HookHandler handler, uint32_t argCount) {
  HookRecord* record = FindOrCreateHookRecord(Registry(), target, handler);
  EXPECT_NE(record, nullptr);
  EXPECT_EQ(InstallHook(record, handler, target, argCount), HookStatus::kInstalled);
  return target;
}

void __stdcall PassThrough(HookRecord* record, RegisterContext* context) { CallOriginal(record, context); }

void __stdcall DoubleFirstArgument(HookRecord* record, RegisterContext* context) {
  context->args[0] *= 2;
  CallOriginal(record, context);
}

void __stdcall AddThousandToResult(HookRecord* record, RegisterContext* context) {
  CallOriginal(record, context);
  context->eax += 1000;
}

void __stdcall ReplaceObject(HookRecord* record, RegisterContext* context) {
  context->ecx = 500;
  CallOriginal(record, context);
}

void __stdcall SkipOriginal(HookRecord*, RegisterContext* context) { context->eax = 99; }

TEST(HookCore, EntryStubBytesAreExact) {
  void* target = CopyOf(reinterpret_cast<void*>(&TargetAdd));
  HookRecord* record = FindOrCreateHookRecord(Registry(), target, PassThrough);
  ASSERT_EQ(InstallHook(record, PassThrough, target, 2), HookStatus::kInstalled);
  const uint32_t stub = reinterpret_cast<uint32_t>(record->entryStub);
  const uint32_t handler = reinterpret_cast<uint32_t>(&PassThrough) - (stub + 13);
  const uint32_t self = reinterpret_cast<uint32_t>(record);
  const uint8_t expected[20] = {0x60, 0x9C, 0x54, 0x68, uint8_t(self), uint8_t(self >> 8), uint8_t(self >> 16),
                                uint8_t(self >> 24), 0xE8, uint8_t(handler), uint8_t(handler >> 8),
                                uint8_t(handler >> 16), uint8_t(handler >> 24), 0x9D, 0x61, 0xC2, 8, 0, 0, 0};
  EXPECT_EQ(std::memcmp(record->entryStub, expected, sizeof expected), 0);
  for (size_t i = 20; i < kHookCodeAreaSize; ++i) ASSERT_EQ(record->entryStub[i], 0) << i;
  EXPECT_EQ(record->target, reinterpret_cast<uint32_t>(target));
  EXPECT_EQ(record->argCount, 2u);
  // The target now jumps to the stub.
  const uint8_t* code = static_cast<uint8_t*>(target);
  EXPECT_EQ(code[0], 0xE9);
  int32_t displacement;
  std::memcpy(&displacement, code + 1, 4);
  EXPECT_EQ(reinterpret_cast<uint32_t>(code) + 5 + displacement, stub);
}

TEST(HookCore, HandlerChangesArgumentsAndResult) {
  auto add = reinterpret_cast<uint32_t(__stdcall*)(uint32_t, uint32_t)>(CopyOf(reinterpret_cast<void*>(&TargetAdd)));
  EXPECT_EQ(add(3, 4), 7u);
  Hook(reinterpret_cast<void*>(add), DoubleFirstArgument, 2);
  EXPECT_EQ(add(3, 4), 10u);
  // A second handler on the same target detours whatever the entry is now: both run.
  Hook(reinterpret_cast<void*>(add), AddThousandToResult, 2);
  EXPECT_EQ(add(3, 4), 1010u);
}

TEST(HookCore, SkippingTheOriginalReturnsTheEaxSlot) {
  auto add = reinterpret_cast<uint32_t(__stdcall*)(uint32_t, uint32_t)>(CopyOf(reinterpret_cast<void*>(&TargetAdd)));
  Hook(reinterpret_cast<void*>(add), SkipOriginal, 2);
  EXPECT_EQ(add(3, 4), 99u);
  EXPECT_EQ(add(5, 6), 99u);  // and the stack stayed balanced (ret 8)
}

TEST(HookCore, EcxSlotReachesTheCalleeAndTheCallerButEdxNeverComesBack) {
  void* target = CopyOf(reinterpret_cast<void*>(&TargetThisAdd));
  uint32_t ecx = 0, edx = 0;
  EXPECT_EQ(CallWithRegisters(target, 10, 1, 2, &ecx, &edx), 13u);
  Hook(target, ReplaceObject, 2);
  EXPECT_EQ(CallWithRegisters(target, 10, 1, 2, &ecx, &edx), 503u);  // the callee saw ecx = 500
  EXPECT_EQ(ecx, 500u);                                               // and so does the caller
  EXPECT_EQ(edx, 0x12345678u);

  // TargetAdd leaves edx = 0x0BADF00D; through a hook the caller keeps its own edx.
  void* add = CopyOf(reinterpret_cast<void*>(&TargetAdd));
  EXPECT_EQ(CallWithRegisters(add, 0, 3, 4, &ecx, &edx), 7u);
  EXPECT_EQ(edx, 0x0BADF00Du);
  Hook(add, PassThrough, 2);
  EXPECT_EQ(CallWithRegisters(add, 0, 3, 4, &ecx, &edx), 7u);
  EXPECT_EQ(edx, 0x12345678u);
}

TEST(HookCore, ArgumentCountLimitsAndZeroArguments) {
  void* seven = CopyOf(reinterpret_cast<void*>(&TargetSeven));
  HookRecord* record = FindOrCreateHookRecord(Registry(), seven, PassThrough);
  EXPECT_EQ(InstallHook(record, PassThrough, seven, 16383), HookStatus::kBadArguments);
  EXPECT_EQ(InstallHook(record, nullptr, seven, 0), HookStatus::kBadArguments);
  EXPECT_EQ(InstallHook(record, PassThrough, nullptr, 0), HookStatus::kBadArguments);
  EXPECT_EQ(record->status, HookStatus::kNotTried);  // refused arguments leave the record untried
  ASSERT_EQ(InstallHook(record, PassThrough, seven, 0), HookStatus::kInstalled);
  EXPECT_EQ(std::memcmp(record->entryStub + 15, "\xC2\x00\x00\x00\x00", 5), 0);
  EXPECT_EQ(reinterpret_cast<uint32_t(__stdcall*)()>(seven)(), 7u);

  void* other = CopyOf(reinterpret_cast<void*>(&TargetSeven));
  HookRecord* big = FindOrCreateHookRecord(Registry(), other, PassThrough);
  EXPECT_EQ(InstallHook(big, PassThrough, other, 16382), HookStatus::kInstalled);
  EXPECT_EQ(std::memcmp(big->entryStub + 15, "\xC2\xF8\xFF", 3), 0);
}

TEST(HookCore, ARecordIsInstalledAtMostOnce) {
  void* add = CopyOf(reinterpret_cast<void*>(&TargetAdd));
  HookRecord* record = FindOrCreateHookRecord(Registry(), add, DoubleFirstArgument);
  EXPECT_EQ(FindOrCreateHookRecord(Registry(), add, DoubleFirstArgument), record);
  ASSERT_EQ(InstallHook(record, DoubleFirstArgument, add, 2), HookStatus::kInstalled);
  uint8_t before[2 * kHookCodeAreaSize];
  std::memcpy(before, record->entryStub, sizeof before);
  // Installed again, and nothing rewritten.
  EXPECT_EQ(InstallHook(record, DoubleFirstArgument, add, 5), HookStatus::kInstalled);
  EXPECT_EQ(std::memcmp(before, record->entryStub, sizeof before), 0);
  EXPECT_EQ(reinterpret_cast<uint32_t(__stdcall*)(uint32_t, uint32_t)>(add)(3, 4), 10u);

  // A failed attach (an entry that returns before five bytes) also leaves the record used, and
  // stays reported as failed: a later install neither retries nor claims success.
  uint8_t* tiny = static_cast<uint8_t*>(CopyOf(reinterpret_cast<void*>(&TargetSeven)));
  std::memcpy(tiny, "\x31\xC0\xC3", 3);  // xor eax, eax ; ret
  HookRecord* failed = FindOrCreateHookRecord(Registry(), tiny, PassThrough);
  EXPECT_EQ(InstallHook(failed, PassThrough, tiny, 0), HookStatus::kEntryEndsEarly);
  EXPECT_EQ(InstallHook(failed, PassThrough, tiny, 0), HookStatus::kEntryEndsEarly);
  EXPECT_EQ(failed->status, HookStatus::kEntryEndsEarly);
  EXPECT_EQ(tiny[0], 0x31);  // the target was left alone
  EXPECT_EQ(HookTarget(Registry(), tiny, PassThrough, 0), HookStatus::kEntryEndsEarly);
}

// The object a handler works for comes from its hook record: two owners of one handler on two
// targets (or two registries' records on one target) each see their own.
struct Counter {
  int calls = 0;
};
void __stdcall CountForOwner(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<Counter>(record, context, [&](Counter& counter, auto callOriginal) {
    ++counter.calls;
    callOriginal();
  });
}

TEST(HookCore, AHandlerReachesTheOwnerItsRecordNames) {
  using AddFn = uint32_t(__stdcall*)(uint32_t, uint32_t);
  Counter first, second, beneath;
  const auto one = reinterpret_cast<AddFn>(CopyOf(reinterpret_cast<void*>(&TargetAdd)));
  const auto two = reinterpret_cast<AddFn>(CopyOf(reinterpret_cast<void*>(&TargetAdd)));
  ASSERT_EQ(HookTarget(Registry(), reinterpret_cast<void*>(one), CountForOwner, 2, &first), HookStatus::kInstalled);
  ASSERT_EQ(HookTarget(Registry(), reinterpret_cast<void*>(two), CountForOwner, 2, &second), HookStatus::kInstalled);
  EXPECT_EQ(FindOrCreateHookRecord(Registry(), reinterpret_cast<void*>(one), CountForOwner)->owner, &first);
  EXPECT_EQ(one(1, 2), 3u);
  EXPECT_EQ(one(1, 2), 3u);
  EXPECT_EQ(two(1, 2), 3u);
  EXPECT_EQ(first.calls, 2);
  EXPECT_EQ(second.calls, 1);

  // Another registry's record of the same pair detours the entry again, for its own owner.
  HookRegistry other;
  ASSERT_EQ(HookTarget(other, reinterpret_cast<void*>(one), CountForOwner, 2, &beneath), HookStatus::kInstalled);
  EXPECT_EQ(one(1, 2), 3u);
  EXPECT_EQ(beneath.calls, 1);
  EXPECT_EQ(first.calls, 3);

  // A record without an owner only runs the original.
  const auto bare = reinterpret_cast<AddFn>(CopyOf(reinterpret_cast<void*>(&TargetAdd)));
  ASSERT_EQ(HookTarget(Registry(), reinterpret_cast<void*>(bare), CountForOwner, 2), HookStatus::kInstalled);
  EXPECT_EQ(bare(4, 5), 9u);
}

bool IsExecutable(DWORD protect) {
  return (protect & (PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)) != 0;
}

TEST(HookCore, RecordsLiveInCodeMemoryAndNoHeapPageBecomesExecutable) {
  std::vector<std::unique_ptr<char[]>> neighbours;
  std::vector<HookRecord*> records;
  void* target = nullptr;
  for (int i = 0; i < 300; ++i) {  // more than one block of slots
    neighbours.emplace_back(new char[64]);
    target = CopyOf(reinterpret_cast<void*>(&TargetSeven));
    records.push_back(FindOrCreateHookRecord(Registry(), target, PassThrough));
    ASSERT_NE(records.back(), nullptr);
    EXPECT_TRUE(Registry().OwnsRecord(records.back()));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(records.back()) % 16, 0u);
  }
  for (size_t i = 1; i < records.size(); ++i) EXPECT_NE(records[i], records[i - 1]);
  ASSERT_EQ(InstallHook(records.back(), PassThrough, target, 0), HookStatus::kInstalled);
  EXPECT_EQ(reinterpret_cast<uint32_t(__stdcall*)()>(target)(), 7u);
  for (const auto& neighbour : neighbours) {
    MEMORY_BASIC_INFORMATION info;
    ASSERT_NE(VirtualQuery(neighbour.get(), &info, sizeof info), 0u);
    EXPECT_FALSE(IsExecutable(info.Protect)) << "heap page made executable";
  }
  MEMORY_BASIC_INFORMATION info;
  ASSERT_NE(VirtualQuery(records.front()->entryStub, &info, sizeof info), 0u);
  EXPECT_TRUE(IsExecutable(info.Protect));
}

// Recursion through the hook: the handler calls the hooked function itself.
std::atomic<int> g_depth{0};
uint32_t(__stdcall* g_recursiveTarget)(uint32_t, uint32_t) = nullptr;
void __stdcall Recurse(HookRecord* record, RegisterContext* context) {
  if (context->args[0] > 0) {
    const uint32_t inner = g_recursiveTarget(context->args[0] - 1, context->args[1]);
    CallOriginal(record, context);
    context->eax += inner;
  } else {
    CallOriginal(record, context);
  }
}

TEST(HookCore, RecursionAndFourThreadsThroughOneHook) {
  g_recursiveTarget =
      reinterpret_cast<uint32_t(__stdcall*)(uint32_t, uint32_t)>(CopyOf(reinterpret_cast<void*>(&TargetAdd)));
  Hook(reinterpret_cast<void*>(g_recursiveTarget), Recurse, 2);
  // f(n, b) = (n + b) + f(n - 1, b), f(0, b) = b
  EXPECT_EQ(g_recursiveTarget(3, 1), (3u + 1) + (2 + 1) + (1 + 1) + 1);

  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (uint32_t i = 0; i < 2000; ++i) {
        const uint32_t n = (i + t) % 5;
        uint32_t expected = 0;
        for (uint32_t k = 0; k <= n; ++k) expected += k + t;
        if (g_recursiveTarget(n, t) != expected) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// Compiled for a 4-byte incoming stack: aligned locals must still be aligned inside a handler.
bool g_alignedOk = false;
void __stdcall AlignedLocals(HookRecord* record, RegisterContext* context) {
  alignas(16) float vector[4] = {1.0f, 2.0f, 3.0f, 4.0f};
  volatile uintptr_t address = reinterpret_cast<uintptr_t>(vector);
  g_alignedOk = (address % 16) == 0;
  CallOriginal(record, context);
}

TEST(HookCore, HandlerWithAlignedLocalsOnAMisalignedStack) {
  void* add = CopyOf(reinterpret_cast<void*>(&TargetAdd));
  Hook(add, AlignedLocals, 2);
  EXPECT_EQ(CallFromMisalignedStack(add, 20, 22), 42u);
  EXPECT_TRUE(g_alignedOk);
}

// A thread stopped in a target's first instructions while its hook is installed finishes its call
// once released: past the entry, it began the original and ends it from the trampoline with the
// original's result; on the entry itself, it takes the new jump into the hook like any later caller.
TEST(HookCore, ThreadsStoppedInTheEntryFinishTheirCallsOnceReleased) {
  const struct {
    const char* what;
    int prologueSteps;
    bool movesToTrampoline;
    size_t offset;  // of its instruction, in the target or in the trampoline
    uint32_t result;
  } cases[] = {
      {"on the entry", 0, false, 0, 1000 + 7},
      {"after push ebp", 1, true, 1, 7},
      {"after mov ebp, esp", 2, true, 3, 7},
  };
  for (const auto& c : cases) {
    uint8_t* add = static_cast<uint8_t*>(CopyOf(reinterpret_cast<void*>(&TargetAdd)));
    ParkedThread parked(add, 0, {3, 4}, c.prologueSteps);
    ASSERT_TRUE(parked.parked()) << c.what;
    Hook(add, AddThousandToResult, 2);
    const HookRecord* record = FindOrCreateHookRecord(Registry(), add, AddThousandToResult);
    const uint8_t* resumesIn = c.movesToTrampoline ? record->trampoline : add;
    EXPECT_EQ(parked.InstructionPointer(), reinterpret_cast<uint32_t>(resumesIn + c.offset)) << c.what;
    uint32_t eax = 0;
    ASSERT_TRUE(parked.Finish(&eax)) << c.what;
    EXPECT_EQ(eax, c.result) << c.what;
    EXPECT_EQ(reinterpret_cast<uint32_t(__stdcall*)(uint32_t, uint32_t)>(add)(3, 4), 1007u) << c.what;
  }
}

// No stopped thread can stand between two instruction boundaries, but one that did would have no
// place in the trampoline: the entry is left as it is, and every thread runs on.
TEST(HookCore, AThreadInsideADisplacedInstructionLeavesTheEntryUnpatched) {
  uint8_t* add = static_cast<uint8_t*>(CopyOf(reinterpret_cast<void*>(&TargetAdd)));
  uint8_t entry[8];
  std::memcpy(entry, add, sizeof entry);
  ParkedThread parked(add, 0, {20, 22}, 1);
  ASSERT_TRUE(parked.SetInstructionPointer(reinterpret_cast<uint32_t>(add + 2)));  // inside 8B EC
  HookRecord* record = FindOrCreateHookRecord(Registry(), add, PassThrough);
  EXPECT_EQ(InstallHook(record, PassThrough, add, 2), HookStatus::kThreadInEntry);
  EXPECT_EQ(record->status, HookStatus::kThreadInEntry);
  EXPECT_EQ(std::memcmp(add, entry, sizeof entry), 0);
  EXPECT_EQ(parked.InstructionPointer(), reinterpret_cast<uint32_t>(add + 2));
  // Put back on its instruction, it finishes: the refusal resumed it as it found it.
  ASSERT_TRUE(parked.SetInstructionPointer(reinterpret_cast<uint32_t>(add + 1)));
  uint32_t eax = 0;
  ASSERT_TRUE(parked.Finish(&eax));
  EXPECT_EQ(eax, 42u);
}

// A table's hooks are installed while the other threads are held once for all of them: each
// ends as it would alone (installed, refused, or never tried for want of a record), and a thread
// stopped in one of the entries is moved to that entry's trampoline.
TEST(HookCore, SeveralHooksInstalledWhileTheOtherThreadsAreHeldOnce) {
  uint8_t* first = static_cast<uint8_t*>(CopyOf(reinterpret_cast<void*>(&TargetAdd)));
  uint8_t* second = static_cast<uint8_t*>(CopyOf(reinterpret_cast<void*>(&TargetAdd)));
  uint8_t* tiny = static_cast<uint8_t*>(CopyOf(reinterpret_cast<void*>(&TargetSeven)));
  std::memcpy(tiny, "\x31\xC0\xC3", 3);  // xor eax, eax ; ret: refused
  ParkedThread parked(second, 0, {5, 6}, 2);
  ASSERT_TRUE(parked.parked());
  const auto install = [](void* target, HookHandler handler, uint32_t argCount) {
    return HookInstall{FindOrCreateHookRecord(Registry(), target, handler), reinterpret_cast<const void*>(handler),
                       target, argCount};
  };
  const HookInstall hooks[] = {install(first, AddThousandToResult, 2), install(second, PassThrough, 2),
                               install(tiny, PassThrough, 0), HookInstall{nullptr, nullptr, first, 2}};
  EXPECT_EQ(InstallHooks(hooks, 4), 2u);
  EXPECT_EQ(reinterpret_cast<uint32_t(__stdcall*)(uint32_t, uint32_t)>(first)(3, 4), 1007u);
  EXPECT_EQ(hooks[2].record->status, HookStatus::kEntryEndsEarly);
  EXPECT_EQ(tiny[0], 0x31);
  EXPECT_EQ(parked.InstructionPointer(), reinterpret_cast<uint32_t>(hooks[1].record->trampoline + 3));
  uint32_t eax = 0;
  ASSERT_TRUE(parked.Finish(&eax));
  EXPECT_EQ(eax, 11u);
  EXPECT_EQ(InstallHooks(hooks, 4), 2u);  // each record is tried once
}

}  // namespace

namespace {

// Wine's own exports through full hooks (entry stub, handler, CallOriginal), from four threads.
TEST(HookCore, KernelExportsThroughPassThroughHooksFromFourThreads) {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  auto mulDiv = reinterpret_cast<int(WINAPI*)(int, int, int)>(reinterpret_cast<void*>(GetProcAddress(kernel, "MulDiv")));
  auto length = reinterpret_cast<int(WINAPI*)(const char*)>(reinterpret_cast<void*>(GetProcAddress(kernel, "lstrlenA")));
  ASSERT_EQ(HookTarget(Registry(), reinterpret_cast<void*>(mulDiv), PassThroughHandler, 3), HookStatus::kInstalled);
  ASSERT_EQ(HookTarget(Registry(), reinterpret_cast<void*>(length), PassThroughHandler, 1), HookStatus::kInstalled);
  EXPECT_EQ(*reinterpret_cast<const uint8_t*>(mulDiv), 0xE9);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 1; i < 3000; ++i) {
        if (mulDiv(i, t + 3, 2) != (i * (t + 3) + 1) / 2) ++wrong;
        if (length("four threads") != 12) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
