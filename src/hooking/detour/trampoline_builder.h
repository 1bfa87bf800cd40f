// Moves a function's first instructions into a trampoline so that the function's entry can be
// overwritten with a jump. Portable: both sides are given as bytes plus the address they run at,
// so the relocation arithmetic is the same whether the bytes are live code or a test's array.
#pragma once
#include <cstddef>
#include <cstdint>

#include "hooking/detour/hook_status.h"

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

struct TrampolineLayout {
  size_t displacedBytes = 0;   // target bytes the copy stands for (>= kJumpSize)
  size_t trampolineBytes = 0;  // bytes written into the buffer, the jump back included
};

// Copies whole instructions covering at least kJumpSize bytes of `target` into `trampoline`,
// relocated to run there, followed by a jump to the rest of the target. kInstalled when the copy
// is ready; otherwise the reason the entry cannot be moved safely (target unreadable, an unknown
// instruction, one of the kinds that cannot be relocated, trampoline too small), with nothing
// promised about the buffer's contents. Never writes past trampoline.capacity.
HookStatus BuildTrampoline(const CodeSource& target, const CodeBuffer& trampoline, TrampolineLayout* layout);

// E9 rel32 at `at` (running at atAddress) to `destination`.
void WriteJumpRel32(uint8_t* at, uint32_t atAddress, uint32_t destination);
