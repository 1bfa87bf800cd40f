// Length decoding of 32-bit x86 instructions, for moving a function's first instructions elsewhere.
// Portable: it only reads bytes, it never executes or maps anything.
#pragma once
#include <cstddef>
#include <cstdint>

// The relative branches whose operand must change when the instruction moves.
enum class RelativeBranch : uint8_t {
  kNone,
  kCall,  // E8 rel32 (rel16 under an operand-size prefix)
  kJmp,   // E9 rel32 or EB rel8
  kJcc,   // 70-7F rel8 or 0F 80-8F rel32
  kLoop,  // E0-E2 loop/loope/loopne and E3 jecxz/jcxz: rel8 only, no wide form exists
};

struct DecodedInstruction {
  int length = 0;
  int opcodeOffset = 0;  // first opcode byte, after the prefixes
  RelativeBranch branch = RelativeBranch::kNone;
  int branchOffset = 0;  // where the relative operand starts
  int branchSize = 0;    // its size in bytes: 1, 2 or 4
  // ret, iret, jmp of any form: the bytes behind it need not belong to the same function.
  bool endsFlow = false;
};

// Decodes the instruction at code, reading at most `available` bytes. Returns its length (1-15) and
// fills *out, or returns 0 when the encoding is unknown, invalid, or longer than available: the
// decoder refuses rather than guesses, because a wrong length splits an instruction in two.
int DecodeInstruction(const uint8_t* code, size_t available, DecodedInstruction* out);

// Same, when only the length matters.
int DecodeInstructionLength(const uint8_t* code, size_t available);
