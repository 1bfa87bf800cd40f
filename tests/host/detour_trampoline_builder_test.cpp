// The relocating copier on hand-made entries: each branch kind, each refusal, the buffer bound.
// Addresses are explicit, so the relocation arithmetic is checked byte for byte.
#include <gtest/gtest.h>

#include <vector>

#include "hooking/detour/trampoline_builder.h"

namespace {

// Fixed addresses for the hooked code and for its copy. Nothing runs; they only feed the
// relocation arithmetic, so every expected displacement is an exact constant.
constexpr uint32_t kTargetAt = 0x00401000;
constexpr uint32_t kTrampolineAt = 0x10000000;

using Code = std::vector<uint8_t>;

// Little-endian, low byte first: Rel32(0x2000 - 5), that is 0x1FFB, gives FB 1F 00 00.
Code Rel32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}
Code operator+(Code a, const Code& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// jmp rel32 from `at` (where the E9 sits) to `to`.
Code JumpFrom(uint32_t at, uint32_t to) { return Code{0xE9} + Rel32(to - (at + 5)); }

// Result of one build: ok, the bytes actually written (empty on failure), and how many target
// bytes were displaced.
struct Built {
  bool ok;
  Code trampoline;
  size_t displaced;
};

// Builds into a fresh zero-filled buffer said to sit at kTrampolineAt, then trims it to
// layout.trampolineBytes so that comparisons see only what was written.
Built Build(const Code& target, uint32_t targetAt = kTargetAt, size_t capacity = 256) {
  std::vector<uint8_t> buffer(capacity);
  TrampolineLayout layout;
  const bool ok = BuildTrampoline({target.data(), target.size(), targetAt},
                                  {buffer.data(), buffer.size(), kTrampolineAt}, &layout);
  buffer.resize(ok ? layout.trampolineBytes : 0);
  return {ok, buffer, layout.displacedBytes};
}

struct CopyCase {
  const char* what;
  Code target;
  size_t displaced;
  Code trampoline;
};

// Each trampoline is the displaced instructions, copied or rewritten, followed by a jmp back to A
// plus the displaced count. Displacing stops at the first instruction boundary at or past 5, the
// size of that jump. In the hot-patch case 2 + 1 + 2 reaches 5, and the jump back holds rel32 (A +
// 5) - (T + 10), which is 0xF0400FFB as a uint32. A call becomes a push of the original return
// address plus a jmp, so it grows from 5 to 10 bytes.
TEST(TrampolineBuilder, CopiesAndRelocates) {
  const uint32_t T = kTrampolineAt;
  const uint32_t A = kTargetAt;
  // Widening moves everything behind the branch: the jcc rel8 at A + 2 becomes 6 bytes, loses its
  // hint, ends at T + 8, and its rel32 is measured from there. A jcc aimed at the end of the block
  // goes to A + 5 in the target. One aimed inside the block lands on its own copy: rel 0 from T +
  // 8.
  const CopyCase cases[] = {
      {"hot-patch prologue: whole instructions, then the jump back",
       {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10}, 5,
       Code{0x8B, 0xFF, 0x55, 0x8B, 0xEC} + JumpFrom(T + 5, A + 5)},
      {"stack-realigning prologue: an instruction crossing byte 5 moves whole",
       {0x8D, 0x4C, 0x24, 0x04, 0x83, 0xE4, 0xF0, 0xFF, 0x71, 0xFC}, 7,
       Code{0x8D, 0x4C, 0x24, 0x04, 0x83, 0xE4, 0xF0} + JumpFrom(T + 7, A + 7)},
      {"another hooker's jmp rel32 keeps its absolute destination",
       JumpFrom(A, 0x7000000), 5, JumpFrom(T, 0x7000000) + JumpFrom(T + 5, A + 5)},
      {"call rel32 pushes the original return address, then jumps",
       Code{0xE8} + Rel32(0x2000 - 5), 5,
       Code{0x68} + Rel32(A + 5) + JumpFrom(T + 5, A + 0x2000) + JumpFrom(T + 10, A + 5)},
      {"jcc rel32 is re-aimed from the copy",
       Code{0x0F, 0x84} + Rel32(0x100), 6,
       Code{0x0F, 0x84} + Rel32(A + 6 + 0x100 - (T + 6)) + JumpFrom(T + 6, A + 6)},
      {"jmp rel8 leaving the block widens to rel32",
       {0x55, 0x8B, 0xEC, 0xEB, 0x10}, 5,
       Code{0x55, 0x8B, 0xEC} + JumpFrom(T + 3, A + 5 + 0x10) + JumpFrom(T + 8, A + 5)},
      {"jcc rel8 (with a hint prefix) widens to 0F 8x rel32",
       {0x85, 0xC0, 0x3E, 0x7C, 0xF0, 0x90}, 5,
       Code{0x85, 0xC0, 0x0F, 0x8C} + Rel32(A + 5 - 0x10 - (T + 8)) + JumpFrom(T + 8, A + 5)},
      {"jcc to the end of the block goes to the rest of the target",
       {0x85, 0xC0, 0x74, 0x01, 0x90, 0x90}, 5,
       Code{0x85, 0xC0, 0x0F, 0x84} + Rel32(A + 5 - (T + 8)) + Code{0x90} + JumpFrom(T + 9, A + 5)},
      {"jcc inside the block stays inside the copy",
       {0x31, 0xC0, 0x74, 0x00, 0x40, 0x90}, 5,
       Code{0x31, 0xC0, 0x0F, 0x84} + Rel32(0) + Code{0x40} + JumpFrom(T + 9, A + 5)},
      {"loop inside the block is kept short and re-aimed",
       {0x90, 0xE2, 0xFD, 0x90, 0x90, 0x90}, 5,
       Code{0x90, 0xE2, 0xFD, 0x90, 0x90} + JumpFrom(T + 5, A + 5)},
      {"a ret ending exactly at byte 5: the jump still fits in the function",
       {0x33, 0xC0, 0xC2, 0x04, 0x00}, 5,
       Code{0x33, 0xC0, 0xC2, 0x04, 0x00} + JumpFrom(T + 5, A + 5)},
      {"a ret after the first 5 bytes is not displaced",
       {0xB8, 1, 0, 0, 0, 0xC3}, 5, Code{0xB8, 1, 0, 0, 0} + JumpFrom(T + 5, A + 5)},
  };
  for (const CopyCase& c : cases) {
    const Built built = Build(c.target);
    ASSERT_TRUE(built.ok) << c.what;
    EXPECT_EQ(built.displaced, c.displaced) << c.what;
    EXPECT_EQ(built.trampoline, c.trampoline) << c.what;
  }
}

// The copied jmp sits at 0xFFFFFF00, and its destination 0xFFFFFF00 + 5 + 0x200 overflows 32 bits.
// The trampoline must aim at the wrapped address rather than refuse.
TEST(TrampolineBuilder, RelocationWrapsAroundTheAddressSpace) {
  const uint32_t high = 0xFFFFFF00;
  const Built built = Build(Code{0xE9} + Rel32(0x200), high);  // lands at 0x00000105
  ASSERT_TRUE(built.ok);
  EXPECT_EQ(built.trampoline, JumpFrom(kTrampolineAt, 0x105) + JumpFrom(kTrampolineAt + 5, high + 5));
}

// Each case would leave the copy or the target broken. Flow ends before 5 bytes, so the jump would
// overwrite bytes past the function. jecxz and loop leave the block and have no rel32 form to
// widen to. A branch lands inside a displaced instruction: 74 01 aims at A + 3, inside the mov at
// A + 2. A 66 rel16 branch, a refused instruction, or fewer than 5 readable bytes are refused too.
TEST(TrampolineBuilder, RefusesWhatCannotMove) {
  const struct {
    const char* what;
    Code target;
  } cases[] = {
      {"ret first", {0xC3, 0x90, 0x90, 0x90, 0x90}},
      {"ret before 5 bytes", {0x33, 0xC0, 0xC3, 0x90, 0x90}},
      {"jmp rel8 first: the bytes behind belong to someone else", {0xEB, 0x05, 0x90, 0x90, 0x90}},
      {"jmp eax before 5 bytes", {0xFF, 0xE0, 0x90, 0x90, 0x90}},
      {"jecxz leaving the block", {0xE3, 0x10, 0x90, 0x90, 0x90}},
      {"loop leaving the block", {0x90, 0xE2, 0x40, 0x90, 0x90}},
      {"branch into the middle of a displaced instruction", {0x74, 0x01, 0xB8, 0, 0, 0, 0}},
      {"rel16 branch under 66", {0x66, 0xE9, 0x00, 0x10, 0x90}},
      {"an instruction the decoder refuses", {0x90, 0x0F, 0x0F, 0xC1, 0x9E}},
      {"fewer than 5 readable bytes", {0x8B, 0xFF, 0x55, 0x8B}},
  };
  for (const auto& c : cases) EXPECT_FALSE(Build(c.target).ok) << c.what;
}

// A thread stopped in the displaced bytes resumes at the same instruction's copy; the copy of a
// widened branch pushes the instructions behind it further along.
TEST(TrampolineBuilder, StoppedThreadsMoveToTheCopyOfTheirInstruction) {
  const uint32_t T = kTrampolineAt;
  const uint32_t A = kTargetAt;
  // A thread at the entry stays and will take the new jump. At the start of a later displaced
  // instruction, it moves to that instruction's copy. Inside an instruction's bytes it cannot
  // move, and ip is left unchanged. Outside the displaced bytes it stays. Widening shifts
  // positions: in 85 C0 74 01 90, the 90 at A + 4 moves to T + 8, because the 2-byte jcc became 6.
  const struct {
    const char* what;
    Code target;
    uint32_t ip;
    StoppedThread expected;
    uint32_t resumesAt;
  } cases[] = {
      {"at the entry: takes the new jump", {0x55, 0x8B, 0xEC, 0x33, 0xD2}, A, StoppedThread::kStays, A},
      {"second instruction", {0x55, 0x8B, 0xEC, 0x33, 0xD2}, A + 1, StoppedThread::kMoves, T + 1},
      {"last displaced instruction", {0x55, 0x8B, 0xEC, 0x33, 0xD2}, A + 3, StoppedThread::kMoves, T + 3},
      {"inside mov ebp, esp", {0x55, 0x8B, 0xEC, 0x33, 0xD2}, A + 2, StoppedThread::kCannotMove, A + 2},
      {"inside the last instruction", {0x55, 0x8B, 0xEC, 0x33, 0xD2}, A + 4, StoppedThread::kCannotMove, A + 4},
      {"behind the displaced bytes", {0x55, 0x8B, 0xEC, 0x33, 0xD2, 0x90}, A + 5, StoppedThread::kStays, A + 5},
      {"before the target", {0x55, 0x8B, 0xEC, 0x33, 0xD2}, A - 1, StoppedThread::kStays, A - 1},
      {"behind a widened jcc rel8", {0x85, 0xC0, 0x74, 0x01, 0x90, 0x90}, A + 4, StoppedThread::kMoves, T + 8},
      {"on the widened jcc", {0x85, 0xC0, 0x74, 0x01, 0x90, 0x90}, A + 2, StoppedThread::kMoves, T + 2},
      {"one instruction covers the jump", {0xB8, 1, 0, 0, 0}, A + 1, StoppedThread::kCannotMove, A + 1},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> buffer(64);
    TrampolineLayout layout;
    ASSERT_TRUE(BuildTrampoline({c.target.data(), c.target.size(), A}, {buffer.data(), buffer.size(), T}, &layout))
        << c.what;
    uint32_t ip = c.ip;
    // MoveStoppedThread needs only the layout and both base addresses, and rewrites ip in place.
    EXPECT_EQ(MoveStoppedThread(layout, A, T, &ip), c.expected) << c.what;
    EXPECT_EQ(ip, c.resumesAt) << c.what;
  }
}

// The hot-patch trampoline is 5 copied bytes plus the 5-byte jump back, so a capacity of 10 is
// exactly enough and 9 must be refused.
TEST(TrampolineBuilder, NeverWritesPastTheBuffer) {
  const Code hotPatch = {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10};  // needs 10 bytes
  EXPECT_TRUE(Build(hotPatch, kTargetAt, 10).ok);
  // Capacity 9 inside a larger array: refused, and the byte behind the capacity is untouched.
  std::vector<uint8_t> buffer(16, 0xAA);
  TrampolineLayout layout;
  EXPECT_FALSE(BuildTrampoline({hotPatch.data(), hotPatch.size(), kTargetAt},
                               {buffer.data(), 9, kTrampolineAt}, &layout));
  EXPECT_EQ(buffer[9], 0xAA);
}

}  // namespace
