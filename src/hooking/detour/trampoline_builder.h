// Moves a function's first instructions into a trampoline so that the function's entry can be
// overwritten with a jump. Portable: both sides are given as bytes plus the address they run at,
// so the relocation arithmetic is the same whether the bytes are live code or a test's array.
#pragma once
#include <cstddef>
#include <cstdint>

// The jump written over the target's entry: E9 rel32.
constexpr size_t kJumpSize = 5;

struct CodeSource {
  const uint8_t* bytes;  // readable bytes of the target's entry
  size_t size;           // how many of them may be read
  uint32_t address;      // where they run
};

struct CodeBuffer {
  uint8_t* bytes;
  size_t capacity;
  uint32_t address;
};

// Each displaced instruction is at least one byte long, so at most this many cover the jump.
constexpr size_t kMaxDisplacedInstructions = kJumpSize;

struct TrampolineLayout {
  size_t displacedBytes = 0;   // target bytes the copy stands for (>= kJumpSize)
  size_t trampolineBytes = 0;  // bytes written into the buffer, the jump back included
  // Where each displaced instruction begins in the target, and where its copy begins in the
  // trampoline (a widened branch makes the two differ), in order.
  size_t instructionCount = 0;
  uint8_t targetOffsets[kMaxDisplacedInstructions] = {};
  uint8_t copyOffsets[kMaxDisplacedInstructions] = {};
};

// Copies whole instructions covering at least kJumpSize bytes of `target` into `trampoline`,
// relocated to run there, followed by a jump to the rest of the target. Returns false, with nothing
// promised about the buffer's contents, when the entry cannot be moved safely; never writes past
// trampoline.capacity.
bool BuildTrampoline(const CodeSource& target, const CodeBuffer& trampoline,
                     TrampolineLayout* layout);

// Where a thread stopped at `ip` resumes once the target's entry has become the jump. Stopped on
// a displaced instruction after the first, it would resume inside the jump's bytes: it moves to
// that instruction's copy in the trampoline and finishes the call it is in without the hook. At
// the entry itself it stays: nothing of the target has run yet, so it takes the new jump like
// any later caller. Between two instruction boundaries no stopped thread can be, but if one
// were, there is no place for it: the entry must not be patched.
enum class StoppedThread { kStays, kMoves, kCannotMove };
StoppedThread MoveStoppedThread(const TrampolineLayout& layout, uint32_t targetAddress,
                                uint32_t trampolineAddress, uint32_t* ip);

// E9 rel32 at `at` (running at atAddress) to `destination`.
void WriteJumpRel32(uint8_t* at, uint32_t atAddress, uint32_t destination);
