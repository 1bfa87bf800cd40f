// AttachDetour on real Wine exports while other threads call them, the refusals of the contract,
// the restored page protection, and a detour with 16-byte-aligned locals entered from a stack
// aligned to 4 bytes only.
#include <gtest/gtest.h>
#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "hooking/detour/detour_attach.h"
#include "support/hook_status_printer.h"

namespace {

// Trampolines are RWX, as the hook records make them.
uint8_t* NewTrampoline() {
  auto* buffer = static_cast<uint8_t*>(
      VirtualAlloc(nullptr, kTrampolineSize, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
  std::memset(buffer, 0, kTrampolineSize);
  buffer[0] = buffer[1] = 0x90;
  return buffer;
}

void* Export(const wchar_t* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(module), name));
}

bool StartsWith(const void* code, std::initializer_list<uint8_t> bytes) {
  return std::memcmp(code, std::vector<uint8_t>(bytes).data(), bytes.size()) == 0;
}

DWORD ProtectionOf(const void* at) {
  MEMORY_BASIC_INFORMATION info{};
  VirtualQuery(at, &info, sizeof info);
  return info.Protect;
}

uint32_t CurrentThreadIdFromTeb() {
  uint32_t id;
  __asm__("movl %%fs:0x24, %0" : "=r"(id));
  return id;
}

// Pass-through detours: count the call, then run the original through the trampoline.
using Direct3DCreate9Fn = IUnknown*(WINAPI*)(UINT);
using BindTextureFn = void(WINAPI*)(unsigned, unsigned);
using MulDivFn = int(WINAPI*)(int, int, int);
using StrlenFn = int(WINAPI*)(const char*);
using ThreadIdFn = DWORD(WINAPI*)();

std::atomic<int> g_detourCalls[5];
Direct3DCreate9Fn g_create9;
BindTextureFn g_bindTexture;
MulDivFn g_mulDiv;
StrlenFn g_strlen;
ThreadIdFn g_threadId;

IUnknown* WINAPI Create9Detour(UINT version) { ++g_detourCalls[0]; return g_create9(version); }
void WINAPI BindTextureDetour(unsigned t, unsigned n) { ++g_detourCalls[1]; g_bindTexture(t, n); }
int WINAPI MulDivDetour(int a, int b, int c) { ++g_detourCalls[2]; return g_mulDiv(a, b, c); }
int WINAPI StrlenDetour(const char* s) { ++g_detourCalls[3]; return g_strlen(s); }
DWORD WINAPI ThreadIdDetour() { ++g_detourCalls[4]; return g_threadId(); }

TEST(DetourAttach, WineExportsKeepTheirResultsUnderFourThreads) {
  void* create9 = Export(L"d3d9.dll", "Direct3DCreate9");
  void* bindTexture = Export(L"opengl32.dll", "glBindTexture");
  void* mulDiv = Export(L"kernel32.dll", "MulDiv");
  void* strlenA = Export(L"kernel32.dll", "lstrlenA");
  void* threadId = Export(L"kernel32.dll", "GetCurrentThreadId");
  ASSERT_TRUE(create9 && bindTexture && mulDiv && strlenA && threadId);
  // The entries this engine exists for: hot-patch, stack-realigning, plain frame, fs-relative load.
  EXPECT_TRUE(StartsWith(create9, {0x8B, 0xFF, 0x55, 0x8B, 0xEC}));
  EXPECT_TRUE(StartsWith(bindTexture, {0x8D, 0x4C, 0x24, 0x04, 0x83, 0xE4, 0xF0, 0xFF, 0x71, 0xFC}));
  EXPECT_TRUE(StartsWith(threadId, {0x64, 0xA1, 0x18, 0x00, 0x00, 0x00}));

  // Whether this machine can create Direct3D at all (no display: null), before any hook.
  IUnknown* unhooked = reinterpret_cast<Direct3DCreate9Fn>(create9)(32);
  const bool d3dAvailable = unhooked != nullptr;
  if (unhooked) unhooked->Release();

  // Four threads call all five functions and check every result, before, during and after the
  // entries are patched under them.
  std::atomic<bool> stop{false};
  std::atomic<int> wrongResults{0};
  std::atomic<long> calls{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; !stop; ++i) {
        if (reinterpret_cast<MulDivFn>(mulDiv)(i, 6, 3) != 2 * i) ++wrongResults;
        if (reinterpret_cast<StrlenFn>(strlenA)("detour") != 6) ++wrongResults;
        if (reinterpret_cast<ThreadIdFn>(threadId)() != CurrentThreadIdFromTeb()) ++wrongResults;
        reinterpret_cast<BindTextureFn>(bindTexture)(0x0DE1, 0);  // no GL context: a no-op
        if (i % 64 == 0) {
          IUnknown* d3d = reinterpret_cast<Direct3DCreate9Fn>(create9)(32);
          if ((d3d != nullptr) != d3dAvailable) ++wrongResults;
          if (d3d) d3d->Release();
        }
        ++calls;
      }
    });
  }
  while (calls < 200) Sleep(1);

  const DWORD protectionBefore = ProtectionOf(mulDiv);
  const struct {
    void* target;
    void* detour;
    void** original;
  } hooks[] = {
      {create9, reinterpret_cast<void*>(Create9Detour), reinterpret_cast<void**>(&g_create9)},
      {bindTexture, reinterpret_cast<void*>(BindTextureDetour), reinterpret_cast<void**>(&g_bindTexture)},
      {mulDiv, reinterpret_cast<void*>(MulDivDetour), reinterpret_cast<void**>(&g_mulDiv)},
      {strlenA, reinterpret_cast<void*>(StrlenDetour), reinterpret_cast<void**>(&g_strlen)},
      {threadId, reinterpret_cast<void*>(ThreadIdDetour), reinterpret_cast<void**>(&g_threadId)},
  };
  for (const auto& h : hooks) {
    uint8_t* trampoline = NewTrampoline();
    *h.original = trampoline;  // set first: a racing thread may enter the detour at once
    ASSERT_EQ(AttachDetour(trampoline, h.target, h.detour), HookStatus::kInstalled);
    const auto* entry = static_cast<const uint8_t*>(h.target);
    int32_t rel;
    std::memcpy(&rel, entry + 1, 4);
    EXPECT_EQ(entry[0], 0xE9);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(entry) + 5 + rel, reinterpret_cast<uintptr_t>(h.detour));
  }
  EXPECT_EQ(ProtectionOf(mulDiv), protectionBefore);

  const long callsAtPatch = calls;
  while (calls < callsAtPatch + 400) Sleep(1);
  stop = true;
  for (std::thread& t : threads) t.join();

  EXPECT_EQ(wrongResults, 0);
  for (int i = 0; i < 5; ++i) EXPECT_GT(g_detourCalls[i], 0) << "detour " << i << " never ran";
  std::printf("%ld calls from 4 threads; Direct3DCreate9 %s\n", calls.load(),
              d3dAvailable ? "creates objects" : "returns null (no display)");
}

TEST(DetourAttach, RefusesABufferWithoutTheTwoNops) {
  void* target = Export(L"kernel32.dll", "GetVersion");
  uint8_t entryBefore[8];
  std::memcpy(entryBefore, target, sizeof entryBefore);
  uint8_t* trampoline = NewTrampoline();
  for (const uint8_t start : {0x00, 0xCC}) {
    trampoline[1] = start;
    EXPECT_EQ(AttachDetour(trampoline, target, reinterpret_cast<void*>(MulDivDetour)), HookStatus::kTrampolineInUse);
    EXPECT_EQ(std::memcmp(entryBefore, target, sizeof entryBefore), 0);
    EXPECT_EQ(trampoline[2], 0) << "nothing written";
  }
}

TEST(DetourAttach, RefusesAnEntryItCannotMoveAndLeavesBothUntouched) {
  // ret 4 then int3 padding: the jump would run into whatever follows.
  auto* code = static_cast<uint8_t*>(
      VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READ));
  DWORD old;
  VirtualProtect(code, 16, PAGE_EXECUTE_READWRITE, &old);
  const uint8_t tiny[] = {0xC2, 0x04, 0x00, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC};
  std::memcpy(code, tiny, sizeof tiny);
  VirtualProtect(code, 16, PAGE_EXECUTE_READ, &old);
  uint8_t* trampoline = NewTrampoline();
  EXPECT_EQ(AttachDetour(trampoline, code, reinterpret_cast<void*>(MulDivDetour)), HookStatus::kEntryEndsEarly);
  EXPECT_EQ(std::memcmp(code, tiny, sizeof tiny), 0);
  EXPECT_TRUE(trampoline[0] == 0x90 && trampoline[1] == 0x90 && trampoline[2] == 0);
  EXPECT_EQ(ProtectionOf(code), static_cast<DWORD>(PAGE_EXECUTE_READ));
}

TEST(DetourAttach, RefusesAnEntryThatRunsIntoAnUnreadablePage) {
  // mov edi, edi; push ebp; then the page ends and the next one may not be read.
  auto* pages = static_cast<uint8_t*>(VirtualAlloc(nullptr, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
  DWORD old;
  ASSERT_TRUE(VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &old));
  uint8_t* entry = pages + 4096 - 3;
  std::memcpy(entry, "\x8B\xFF\x55", 3);
  uint8_t* trampoline = NewTrampoline();
  EXPECT_EQ(AttachDetour(trampoline, entry, reinterpret_cast<void*>(MulDivDetour)), HookStatus::kTargetUnreadable);
  EXPECT_TRUE(StartsWith(entry, {0x8B, 0xFF, 0x55}));
  EXPECT_TRUE(trampoline[0] == 0x90 && trampoline[1] == 0x90 && trampoline[2] == 0);
}

// --- A detour entered from a stack aligned to 4 bytes only.

using VersionFn = DWORD(WINAPI*)();
VersionFn g_getVersion;
std::atomic<int> g_misalignedLocals{0};

// movaps faults on an address that is not 16-byte aligned, as compiled SSE code would.
__attribute__((noinline, target("sse"))) void TouchWithMovaps(float* lanes) {
  if (reinterpret_cast<uintptr_t>(lanes) % 16 != 0) ++g_misalignedLocals;
  __asm__ volatile("movaps (%0), %%xmm0\n\taddps %%xmm0, %%xmm0\n\tmovaps %%xmm0, (%0)"
                   : : "r"(lanes) : "xmm0", "memory");
}

DWORD WINAPI AlignedLocalsDetour() {
  alignas(16) float lanes[4] = {1, 2, 3, 4};
  TouchWithMovaps(lanes);
  if (lanes[3] != 8) ++g_misalignedLocals;
  return g_getVersion();
}

// Calls a stdcall function without arguments with esp at entry = 16n + 12 - misalign.
uint32_t CallWithStackOffset(void* fn, uint32_t misalign) {
  uint32_t result;
  __asm__ volatile(
      "movl %%esp, %%esi\n\t"
      "andl $-16, %%esp\n\t"
      "subl %2, %%esp\n\t"
      "call *%1\n\t"
      "movl %%esi, %%esp"
      : "=a"(result)
      : "r"(fn), "r"(misalign)
      : "esi", "ecx", "edx", "memory", "cc");
  return result;
}

TEST(DetourAttach, DetourWithAlignedLocalsRunsFromAMisalignedStack) {
  void* getVersion = Export(L"kernel32.dll", "GetVersion");
  const DWORD expected = reinterpret_cast<VersionFn>(getVersion)();
  uint8_t* trampoline = NewTrampoline();
  g_getVersion = reinterpret_cast<VersionFn>(trampoline);
  ASSERT_EQ(AttachDetour(trampoline, getVersion, reinterpret_cast<void*>(AlignedLocalsDetour)), HookStatus::kInstalled);
  for (uint32_t misalign : {0u, 4u, 8u, 12u}) {
    EXPECT_EQ(CallWithStackOffset(getVersion, misalign), expected) << misalign;
  }
  EXPECT_EQ(g_misalignedLocals, 0);
}

}  // namespace
