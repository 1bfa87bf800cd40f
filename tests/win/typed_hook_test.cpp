// Typed hooks on real code: a stdcall function with a 64-bit argument, and a COM method of one of
// Wine's own objects. The handler gets the arguments as the caller passed them, its result is what
// the caller receives, the caller's stack and callee-saved registers come back as they were, and
// the original is callable with its own signature.
#include <gtest/gtest.h>
#include <windows.h>
#include <objidl.h>

#include <atomic>
#include <cstring>

#include "hooking/hook_table.h"
#include "hooking/typed_hook.h"

extern "C" {
// stdcall, 16 bytes of arguments: eax = 3a + low(b) + 5 high(b) + 7c.
uint32_t __stdcall TargetMix(uint32_t a, uint64_t b, uint32_t c);
// Calls `fn` with `count` 32-bit stack arguments and ebx, esi, edi set to known values. Stores
// how far esp is from where the callee should have left it (0: the callee removed exactly its
// arguments), and 0 in *registersChanged when ebx, esi and edi came back unchanged.
uint32_t CallChecked(const void* fn, const uint32_t* args, uint32_t count, int32_t* stackError,
                     uint32_t* registersChanged);
}

__asm__(
    ".text\n"
    ".globl _TargetMix@16\n"
    "_TargetMix@16:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  movl 8(%ebp), %eax\n"
    "  leal (%eax,%eax,2), %eax\n"
    "  addl 12(%ebp), %eax\n"
    "  movl 16(%ebp), %edx\n"
    "  leal (%edx,%edx,4), %edx\n"
    "  addl %edx, %eax\n"
    "  movl 20(%ebp), %edx\n"
    "  leal (,%edx,8), %ecx\n"
    "  subl %edx, %ecx\n"
    "  addl %ecx, %eax\n"
    "  popl %ebp\n"
    "  ret $16\n"
    ".globl _CallChecked\n"
    "_CallChecked:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  subl $4, %esp\n"
    "  movl %esp, -16(%ebp)\n"  // where esp must be once the callee returns
    "  movl 16(%ebp), %ecx\n"
    "  movl 12(%ebp), %edx\n"
    "1:\n"
    "  testl %ecx, %ecx\n"
    "  jz 2f\n"
    "  pushl -4(%edx,%ecx,4)\n"
    "  decl %ecx\n"
    "  jmp 1b\n"
    "2:\n"
    "  movl $0x11111111, %ebx\n"
    "  movl $0x22222222, %esi\n"
    "  movl $0x33333333, %edi\n"
    "  call *8(%ebp)\n"
    "  movl %esp, %ecx\n"
    "  subl -16(%ebp), %ecx\n"
    "  movl 20(%ebp), %edx\n"
    "  movl %ecx, (%edx)\n"
    "  movl %ebx, %ecx\n"
    "  xorl $0x11111111, %ecx\n"
    "  xorl $0x22222222, %esi\n"
    "  orl %esi, %ecx\n"
    "  xorl $0x33333333, %edi\n"
    "  orl %edi, %ecx\n"
    "  movl 24(%ebp), %edx\n"
    "  movl %ecx, (%edx)\n"
    "  leal -12(%ebp), %esp\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n");

namespace {

HookRegistry& Registry() {
  static HookRegistry registry;
  return registry;
}

uint32_t Address(const void* p) { return reinterpret_cast<uint32_t>(p); }

struct CheckedCall {
  uint32_t result;
  int32_t stackError;
  uint32_t registersChanged;
};

CheckedCall Call(const void* fn, std::initializer_list<uint32_t> args) {
  CheckedCall call{};
  call.result = CallChecked(fn, args.begin(), static_cast<uint32_t>(args.size()), &call.stackError,
                            &call.registersChanged);
  return call;
}

// --- a stdcall function -------------------------------------------------------------------------

using MixFn = uint32_t(__stdcall*)(uint32_t, uint64_t, uint32_t);
static_assert(TypedHook<MixFn>::kArgCount == 4, "a, both halves of b, c");

std::atomic<int> g_mixCalls{0};
uint32_t QX_TYPED_HANDLER MixHandler(HookRecord* record, uint32_t a, uint64_t b, uint32_t c) {
  ++g_mixCalls;
  return Original<MixFn>(record)(a + 1, b, c) + 1000;
}

// A RegisterContext handler on the same target: the two kinds chain.
std::atomic<int> g_contextCalls{0};
void __stdcall CountingPassThrough(HookRecord* record, RegisterContext* context) {
  ++g_contextCalls;
  CallOriginal(record, context);
}

uint32_t Mix(uint32_t a, uint64_t b, uint32_t c) {
  return 3 * a + static_cast<uint32_t>(b) + 5 * static_cast<uint32_t>(b >> 32) + 7 * c;
}

TEST(TypedHook, StdcallFunctionArgumentsResultStackAndOriginal) {
  auto* copy = static_cast<uint8_t*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
  std::memcpy(copy, reinterpret_cast<void*>(&TargetMix), 64);
  const auto mix = reinterpret_cast<MixFn>(copy);
  const uint64_t b = 0x0000000900000011ull;
  ASSERT_EQ(mix(2, b, 4), Mix(2, b, 4));

  ASSERT_TRUE(HookTyped<MixFn>(Registry(), copy, MixHandler));
  HookRecord* record = FindOrCreateTypedHookRecord<MixFn>(Registry(), copy, MixHandler);
  EXPECT_EQ(record->argCount, 4u);
  // The stub: mov eax, record; jmp handler.
  uint8_t stub[10] = {0xB8};
  const uint32_t self = Address(record);
  const uint32_t rel = Address(reinterpret_cast<const void*>(&MixHandler)) - (Address(record->entryStub) + 10);
  std::memcpy(stub + 1, &self, 4);
  stub[5] = 0xE9;
  std::memcpy(stub + 6, &rel, 4);
  EXPECT_EQ(std::memcmp(record->entryStub, stub, sizeof stub), 0);

  const CheckedCall hooked = Call(copy, {2, 0x11, 0x9, 4});
  EXPECT_EQ(hooked.result, Mix(3, b, 4) + 1000);
  EXPECT_EQ(hooked.stackError, 0);
  EXPECT_EQ(hooked.registersChanged, 0u);
  EXPECT_EQ(g_mixCalls, 1);

  // The original through the record, with its own signature: no handler runs.
  EXPECT_EQ(Original<MixFn>(record)(2, b, 4), Mix(2, b, 4));
  const CheckedCall original = Call(record->trampoline, {2, 0x11, 0x9, 4});
  EXPECT_EQ(original.result, Mix(2, b, 4));
  EXPECT_EQ(original.stackError, 0);
  EXPECT_EQ(g_mixCalls, 1);

  // A full hook on top detours the typed one's entry: both run, in order.
  ASSERT_TRUE(HookTarget(Registry(), copy, CountingPassThrough, 4));
  const CheckedCall both = Call(copy, {2, 0x11, 0x9, 4});
  EXPECT_EQ(both.result, Mix(3, b, 4) + 1000);
  EXPECT_EQ(both.stackError, 0);
  EXPECT_EQ(g_contextCalls, 1);
  EXPECT_EQ(g_mixCalls, 2);
}

TEST(TypedHook, InstallRefusalsAndOneAttemptPerRecord) {
  auto* tiny = static_cast<uint8_t*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
  std::memcpy(tiny, "\x31\xC0\xC3", 3);  // xor eax, eax ; ret: nothing to displace safely
  HookRecord* record = Registry().FindOrCreate(tiny, reinterpret_cast<const void*>(&MixHandler));
  EXPECT_FALSE(InstallTypedHook(record, nullptr, tiny, 0));
  EXPECT_FALSE(InstallTypedHook(record, reinterpret_cast<const void*>(&MixHandler), nullptr, 0));
  EXPECT_FALSE(InstallTypedHook(record, reinterpret_cast<const void*>(&MixHandler), tiny, kMaxHookArgCount + 1));
  EXPECT_EQ(record->state, HookState::kNew);
  EXPECT_FALSE(HookTyped<MixFn>(Registry(), tiny, MixHandler));
  EXPECT_EQ(record->state, HookState::kFailed);
  EXPECT_EQ(tiny[0], 0x31);
  EXPECT_FALSE(HookTyped<MixFn>(Registry(), tiny, MixHandler));
}

// --- a COM method: IStream::Seek of Wine's memory stream ----------------------------------------

using SeekFn = HRESULT(__stdcall*)(IStream*, LARGE_INTEGER, DWORD, ULARGE_INTEGER*);
static_assert(TypedHook<SeekFn>::kArgCount == 5, "this, the 64-bit move, origin, result pointer");

std::atomic<int> g_seekCalls{0};
IStream* g_seekObject = nullptr;
HRESULT QX_TYPED_HANDLER SeekHandler(HookRecord* record, IStream* self, LARGE_INTEGER move, DWORD origin,
                                     ULARGE_INTEGER* position) {
  ++g_seekCalls;
  g_seekObject = self;
  return Original<SeekFn>(record)(self, move, origin, position);
}

LARGE_INTEGER Move(LONGLONG by) {
  LARGE_INTEGER move;
  move.QuadPart = by;
  return move;
}

TEST(TypedHook, ComMethodOfAWineObject) {
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  char bytes[100];
  for (int i = 0; i < 100; ++i) bytes[i] = static_cast<char>(i);
  ASSERT_EQ(stream->Write(bytes, sizeof bytes, nullptr), S_OK);
  void** vtable = *reinterpret_cast<void***>(stream);
  void* seek = vtable[5];  // IUnknown's three, Read, Write, Seek
  ULARGE_INTEGER unused{};
  const HRESULT badOrigin = stream->Seek(Move(0), 7, &unused);
  ASSERT_TRUE(FAILED(badOrigin));

  ASSERT_TRUE(HookTyped<SeekFn>(Registry(), seek, SeekHandler));
  ULARGE_INTEGER position{};
  EXPECT_EQ(stream->Seek(Move(10), STREAM_SEEK_SET, &position), S_OK);
  EXPECT_EQ(position.QuadPart, 10u);
  EXPECT_EQ(stream->Seek(Move(-3), STREAM_SEEK_CUR, &position), S_OK);
  EXPECT_EQ(position.QuadPart, 7u);
  char read = 0;
  ASSERT_EQ(stream->Read(&read, 1, nullptr), S_OK);
  EXPECT_EQ(read, 7);  // the stream really stands where the hooked Seek put it
  EXPECT_EQ(stream->Seek(Move(0), 7, &position), badOrigin);  // a failure passes through
  EXPECT_EQ(g_seekCalls, 3);
  EXPECT_EQ(g_seekObject, stream);

  // Through the checked caller: this, the move's two halves, origin, result pointer.
  const CheckedCall call = Call(seek, {Address(stream), 42, 0, STREAM_SEEK_SET, Address(&position)});
  EXPECT_EQ(static_cast<HRESULT>(call.result), S_OK);
  EXPECT_EQ(position.QuadPart, 42u);
  EXPECT_EQ(call.stackError, 0);
  EXPECT_EQ(call.registersChanged, 0u);
  EXPECT_EQ(g_seekCalls, 4);

  // The original, typed: no handler runs.
  HookRecord* record = FindOrCreateTypedHookRecord<SeekFn>(Registry(), seek, SeekHandler);
  EXPECT_EQ(Original<SeekFn>(record)(stream, Move(0), STREAM_SEEK_END, &position), S_OK);
  EXPECT_EQ(position.QuadPart, 100u);
  EXPECT_EQ(g_seekCalls, 4);
  stream->Release();
}

}  // namespace
