// Hand-picked encodings for each decoding rule; the bulk comparison with a reference disassembler
// is in detour_decoder_reference_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hooking/detour/instruction_length.h"

namespace {

// Casts each value to its low eight bits, so cases can mix hex bytes and small decimal
// displacements in one braced list without narrowing errors.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
  return bytes;
}

// One encoding and the length the decoder must report for it; `what` labels the failure message.
struct LengthCase {
  const char* what;
  std::vector<uint8_t> code;
  int length;  // 0: refused
};

// Every accepted case holds exactly one instruction, so its expected length equals its byte count,
// and a decoder that skips or invents a field reports a different number. Refused cases expect 0
// whether the bytes are cut short, run past the 15-byte limit, or hold an encoding the decoder
// does not accept. Fourteen 66 prefixes plus nop make 15 bytes and are accepted; fifteen prefixes
// make 16 and are refused.
TEST(InstructionLength, DecodesEachRuleAndRefusesTheUnknown) {
  // The accepted cases cover, in turn: ModRM with SIB and each displacement size; the 66 and 67
  // size prefixes; opcodes whose immediate depends on the ModRM reg field; the 0F, 0F 38 and 0F 3A
  // maps; and VEX. The refused cases come last.
  const LengthCase cases[] = {
      {"hot-patch mov edi,edi", Bytes({0x8B, 0xFF}), 2},
      {"push ebp", Bytes({0x55}), 1},
      {"lea ecx,[esp+4] (SIB, disp8)", Bytes({0x8D, 0x4C, 0x24, 0x04}), 4},
      {"and esp,-16 (imm8)", Bytes({0x83, 0xE4, 0xF0}), 3},
      {"push [ecx-4]", Bytes({0xFF, 0x71, 0xFC}), 3},
      {"SIB without base: disp32", Bytes({0x8B, 0x04, 0x25, 1, 2, 3, 4}), 7},
      {"mod 10 with SIB: disp32", Bytes({0x8B, 0x84, 0x24, 1, 2, 3, 4}), 7},
      {"disp32 only", Bytes({0x8B, 0x05, 1, 2, 3, 4}), 6},
      {"mov eax, imm32", Bytes({0xB8, 1, 2, 3, 4}), 5},
      {"66: mov ax, imm16", Bytes({0x66, 0xB8, 1, 2}), 4},
      {"66: add [eax], imm16", Bytes({0x66, 0x81, 0x00, 1, 2}), 5},
      {"67: 16-bit ModRM [bp+disp8]", Bytes({0x67, 0x8B, 0x46, 0x10}), 4},
      {"67: 16-bit ModRM disp16", Bytes({0x67, 0x8B, 0x06, 0x34, 0x12}), 5},
      {"67: no SIB in 16-bit ModRM", Bytes({0x67, 0x8B, 0x04}), 3},
      {"moffs32", Bytes({0xA1, 1, 2, 3, 4}), 5},
      {"67: moffs16", Bytes({0x67, 0xA1, 1, 2}), 4},
      {"test r/m8, imm8", Bytes({0xF6, 0xC1, 0x01}), 3},
      {"not r/m8: no immediate", Bytes({0xF6, 0xD1}), 2},
      {"test r/m32, imm32", Bytes({0xF7, 0x41, 0x08, 1, 2, 3, 4}), 7},
      {"66: test r/m16, imm16", Bytes({0x66, 0xF7, 0xC1, 1, 2}), 5},
      {"neg r/m32: no immediate", Bytes({0xF7, 0xD8}), 2},
      {"enter imm16, imm8", Bytes({0xC8, 0x10, 0x00, 0x00}), 4},
      {"ret imm16", Bytes({0xC2, 0x08, 0x00}), 3},
      {"call far ptr16:32", Bytes({0x9A, 1, 2, 3, 4, 5, 6}), 7},
      {"66: call far ptr16:16", Bytes({0x66, 0x9A, 1, 2, 3, 4}), 6},
      {"lock add [eax], ecx", Bytes({0xF0, 0x01, 0x08}), 3},
      {"x87 fld qword [esp+8]", Bytes({0xDD, 0x44, 0x24, 0x08}), 4},
      {"x87 fnstsw ax", Bytes({0xDF, 0xE0}), 2},
      {"0F: movzx", Bytes({0x0F, 0xB6, 0xC0}), 3},
      {"0F: imul with SIB", Bytes({0x0F, 0xAF, 0x04, 0x24}), 4},
      {"66 0F: movdqa xmm0, [eax]", Bytes({0x66, 0x0F, 0x6F, 0x00}), 4},
      {"F3 0F: movss", Bytes({0xF3, 0x0F, 0x10, 0xC1}), 4},
      {"0F 38: pshufb mm", Bytes({0x0F, 0x38, 0x00, 0xC1}), 4},
      {"66 0F 3A: palignr xmm, imm8", Bytes({0x66, 0x0F, 0x3A, 0x0F, 0xC1, 0x08}), 6},
      {"nop r/m with 66", Bytes({0x66, 0x0F, 0x1F, 0x44, 0x00, 0x00}), 6},
      {"VEX2 vzeroupper", Bytes({0xC5, 0xF8, 0x77}), 3},
      {"VEX2 vmovaps ymm", Bytes({0xC5, 0xFC, 0x28, 0xC1}), 4},
      {"VEX3 vpalignr, imm8", Bytes({0xC4, 0xE3, 0x79, 0x0F, 0xC1, 0x04}), 6},
      {"les: C4 with mod < 3", Bytes({0xC4, 0x06}), 2},
      {"fourteen prefixes + nop = 15 bytes",
       Bytes({0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66,
              0x90}),
       15},
      // Refused: unknown, invalid, or not certain.
      {"too long: 15 prefixes + nop",
       Bytes({0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66,
              0x66, 0x90}),
       0},
      {"truncated call", Bytes({0xE8, 0, 0}), 0},
      {"truncated SIB", Bytes({0x8B, 0x04}), 0},
      {"only prefixes", Bytes({0x66, 0x2E}), 0},
      {"3DNow!", Bytes({0x0F, 0x0F, 0xC1, 0x9E}), 0},
      {"lock on mov", Bytes({0xF0, 0x8B, 0x00}), 0},
      {"lock on cmp", Bytes({0xF0, 0x39, 0x00}), 0},
      {"lock with a register destination", Bytes({0xF0, 0x01, 0xC0}), 0},
      {"lea with a register operand", Bytes({0x8D, 0xC0}), 0},
      {"EVEX behind 62", Bytes({0x62, 0xF1, 0x7C, 0x48, 0x28, 0xC1}), 0},
      {"XOP behind 8F", Bytes({0x8F, 0xE8, 0x78, 0xC2, 0xC1, 0x01}), 0},
      {"xbegin", Bytes({0xC7, 0xF8, 1, 2, 3, 4}), 0},
      {"66 and F3 together on an SSE opcode", Bytes({0x66, 0xF3, 0x0F, 0x10, 0xC1}), 0},
      {"SSE opcode without its mandatory 66", Bytes({0x0F, 0x38, 0x10, 0xC1}), 0},
      {"VEX behind a 66 prefix", Bytes({0x66, 0xC5, 0xF8, 0x77}), 0},
      {"VEX opcode outside the known list", Bytes({0xC5, 0xF8, 0x99, 0xC1}), 0},
      {"x87 alias fstp1", Bytes({0xD9, 0xD8}), 0},
  };
  // EXPECT rather than ASSERT, so one run reports every wrong case, each named by its `what`.
  for (const LengthCase& c : cases) {
    EXPECT_EQ(DecodeInstructionLength(c.code.data(), c.code.size()), c.length) << c.what;
  }
}

// Besides the length, the decoder reports a relative branch's kind, the offset where its
// displacement starts, how many bytes that displacement has, and whether execution cannot fall
// through to the next instruction. Cases with kNone expect offset and size 0.
struct BranchCase {
  const char* what;
  std::vector<uint8_t> code;
  RelativeBranch branch;
  int offset, size;
  bool endsFlow;
};

// Prefixes move and shrink the displacement. With 66, call rel32 becomes rel16, at offset 2 with
// size 2, and a 3E hint pushes a jcc rel8 to offset 2. endsFlow holds for unconditional and
// indirect jumps and for returns, but not for calls or conditional branches, which can continue at
// the next instruction.
TEST(InstructionLength, ReportsRelativeBranchesAndFlowEnds) {
  using B = RelativeBranch;
  const BranchCase cases[] = {
      {"call rel32", Bytes({0xE8, 1, 2, 3, 4}), B::kCall, 1, 4, false},
      {"66: call rel16", Bytes({0x66, 0xE8, 1, 2}), B::kCall, 2, 2, false},
      {"jmp rel32", Bytes({0xE9, 1, 2, 3, 4}), B::kJmp, 1, 4, true},
      {"jmp rel8", Bytes({0xEB, 0x10}), B::kJmp, 1, 1, true},
      {"jcc rel8 with a branch hint", Bytes({0x3E, 0x74, 0x10}), B::kJcc, 2, 1, false},
      {"jcc rel32", Bytes({0x0F, 0x85, 1, 2, 3, 4}), B::kJcc, 2, 4, false},
      {"loop", Bytes({0xE2, 0xFE}), B::kLoop, 1, 1, false},
      {"loopne", Bytes({0xE0, 0x10}), B::kLoop, 1, 1, false},
      {"jecxz", Bytes({0xE3, 0x10}), B::kLoop, 1, 1, false},
      {"67: jcxz", Bytes({0x67, 0xE3, 0x10}), B::kLoop, 2, 1, false},
      {"in al, imm8 is no branch", Bytes({0xE4, 0x10}), B::kNone, 0, 0, false},
      {"ret", Bytes({0xC3}), B::kNone, 0, 0, true},
      {"retf imm16", Bytes({0xCA, 0x04, 0x00}), B::kNone, 0, 0, true},
      {"jmp eax", Bytes({0xFF, 0xE0}), B::kNone, 0, 0, true},
      {"jmp [imm32] (import thunk)", Bytes({0xFF, 0x25, 1, 2, 3, 4}), B::kNone, 0, 0, true},
      {"call eax", Bytes({0xFF, 0xD0}), B::kNone, 0, 0, false},
  };
  for (const BranchCase& c : cases) {
    DecodedInstruction d;
    // The full length is asserted first: when decoding fails, the other fields say nothing, so the
    // test stops at that case.
    ASSERT_EQ(DecodeInstruction(c.code.data(), c.code.size(), &d), static_cast<int>(c.code.size()))
        << c.what;
    EXPECT_EQ(d.branch, c.branch) << c.what;
    EXPECT_EQ(d.branchOffset, c.offset) << c.what;
    EXPECT_EQ(d.branchSize, c.size) << c.what;
    EXPECT_EQ(d.endsFlow, c.endsFlow) << c.what;
  }
}

// Every proper prefix of a valid 12-byte instruction, from empty up to 11 bytes, must be refused
// with 0 rather than decoded from bytes beyond the given size.
TEST(InstructionLength, NeverReadsPastAvailable) {
  // Each shortened copy lives in a buffer of exactly its size, so ASan sees any read beyond it.
  const uint8_t longest[] = {0x26, 0x66, 0xF0, 0x81, 0x84, 0x24, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  // Confirms that the whole instruction decodes to 12, so each shorter copy below really cuts it.
  ASSERT_EQ(DecodeInstructionLength(longest, sizeof longest), 12);
  for (size_t size = 0; size < sizeof longest; ++size) {
    std::vector<uint8_t> exact(longest, longest + size);
    // Size 0 is included, so an empty buffer must be refused too; the failure message names the
    // cut length.
    EXPECT_EQ(DecodeInstructionLength(exact.data(), exact.size()), 0) << size;
  }
}

}  // namespace
