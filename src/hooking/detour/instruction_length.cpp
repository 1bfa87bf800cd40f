// Table-driven length decoder for 32-bit mode. What it does not know for certain it refuses: only
// the lengths of instructions it accepts matter, and a refusal costs at most one hook.
#include "hooking/detour/instruction_length.h"

#include <array>

namespace {

constexpr int kMaxInstructionLength = 15;

// Operand shapes behind an opcode byte.
enum Shape : uint16_t {
  kInvalid = 0,
  kPlain = 1 << 0,    // known opcode; nothing follows unless flags below say so
  kModRM = 1 << 1,
  kImm8 = 1 << 2,
  kImm16 = 1 << 3,
  kImmZ = 1 << 4,     // 4 bytes, 2 under an operand-size prefix
  kMoffs = 1 << 5,    // 4 bytes, 2 under an address-size prefix
  kFarPtr = 1 << 6,   // offset (as kImmZ) then a 16-bit selector
  kMemOnly = 1 << 7,  // ModRM with mod = 11 is some other instruction or none at all
  kRegOnly = 1 << 8,
  kGroup = 1 << 9,    // which ModRM.reg values exist is checked in GroupAllows
  kLegacyPrefixes = 1 << 10,  // two-byte map: 66/F2/F3 only modify, never select the instruction
};

constexpr uint16_t M = kPlain | kModRM;
constexpr uint16_t MB = M | kImm8;

// Mandatory-prefix sets of SSE-era opcodes: which of none, 66, F3, F2 select a real instruction.
enum Mandatory : uint8_t { kNone = 1, k66 = 2, kF3 = 4, kF2 = 8, kAll = 15 };

struct OpcodeEntry {
  uint16_t shape = kInvalid;
  uint8_t prefixes = 0;  // Mandatory bits; ignored when kLegacyPrefixes is set
};
using OpcodeMap = std::array<OpcodeEntry, 256>;

constexpr void Set(OpcodeMap& map, int first, int last, uint16_t shape, uint8_t prefixes = 0) {
  for (int op = first; op <= last; ++op) map[op] = {static_cast<uint16_t>(shape), prefixes};
}

constexpr OpcodeMap MakeOneByteMap() {
  OpcodeMap m{};
  for (int row = 0x00; row <= 0x38; row += 8) {  // add or adc sbb and sub xor cmp
    Set(m, row, row + 3, M);
    Set(m, row + 4, row + 4, kPlain | kImm8);
    Set(m, row + 5, row + 5, kPlain | kImmZ);
    Set(m, row + 6, row + 7, kPlain);  // push/pop segment, daa das aaa aas (prefix rows are
                                       // taken before the table is consulted)
  }
  Set(m, 0x40, 0x61, kPlain);                  // inc dec push pop pusha popa
  Set(m, 0x62, 0x62, M | kMemOnly);            // bound; mod = 11 starts an EVEX prefix
  Set(m, 0x63, 0x63, M);                       // arpl
  Set(m, 0x68, 0x68, kPlain | kImmZ);
  Set(m, 0x69, 0x69, M | kImmZ);
  Set(m, 0x6A, 0x6A, kPlain | kImm8);
  Set(m, 0x6B, 0x6B, MB);
  Set(m, 0x6C, 0x6F, kPlain);                  // ins outs
  Set(m, 0x70, 0x7F, kPlain | kImm8);          // jcc rel8
  Set(m, 0x80, 0x80, MB);
  Set(m, 0x81, 0x81, M | kImmZ);
  Set(m, 0x82, 0x83, MB);
  Set(m, 0x84, 0x8B, M);
  Set(m, 0x8C, 0x8C, M | kGroup);              // mov r/m, sreg
  Set(m, 0x8D, 0x8D, M | kMemOnly);            // lea
  Set(m, 0x8E, 0x8F, M | kGroup);              // mov sreg, r/m; pop r/m
  Set(m, 0x90, 0x99, kPlain);
  Set(m, 0x9A, 0x9A, kPlain | kFarPtr);
  Set(m, 0x9B, 0x9F, kPlain);
  Set(m, 0xA0, 0xA3, kPlain | kMoffs);
  Set(m, 0xA4, 0xA7, kPlain);
  Set(m, 0xA8, 0xA8, kPlain | kImm8);
  Set(m, 0xA9, 0xA9, kPlain | kImmZ);
  Set(m, 0xAA, 0xAF, kPlain);
  Set(m, 0xB0, 0xB7, kPlain | kImm8);
  Set(m, 0xB8, 0xBF, kPlain | kImmZ);
  Set(m, 0xC0, 0xC1, MB | kGroup);
  Set(m, 0xC2, 0xC2, kPlain | kImm16);
  Set(m, 0xC3, 0xC3, kPlain);
  Set(m, 0xC4, 0xC5, M | kMemOnly);            // les lds; mod = 11 is a VEX prefix instead
  Set(m, 0xC6, 0xC6, MB | kGroup);
  Set(m, 0xC7, 0xC7, M | kImmZ | kGroup);
  Set(m, 0xC8, 0xC8, kPlain | kImm16 | kImm8);  // enter
  Set(m, 0xC9, 0xC9, kPlain);
  Set(m, 0xCA, 0xCA, kPlain | kImm16);
  Set(m, 0xCB, 0xCC, kPlain);
  Set(m, 0xCD, 0xCD, kPlain | kImm8);
  Set(m, 0xCE, 0xCF, kPlain);
  Set(m, 0xD0, 0xD3, M | kGroup);
  Set(m, 0xD4, 0xD5, kPlain | kImm8);          // aam aad
  Set(m, 0xD7, 0xD7, kPlain);                  // xlat
  Set(m, 0xD8, 0xDF, M | kGroup);              // x87
  Set(m, 0xE0, 0xE7, kPlain | kImm8);          // loop jecxz in out
  Set(m, 0xE8, 0xE9, kPlain | kImmZ);
  Set(m, 0xEA, 0xEA, kPlain | kFarPtr);
  Set(m, 0xEB, 0xEB, kPlain | kImm8);
  Set(m, 0xEC, 0xEF, kPlain);
  Set(m, 0xF1, 0xF1, kPlain);                  // int1
  Set(m, 0xF4, 0xF5, kPlain);
  Set(m, 0xF6, 0xF7, M | kGroup);              // immediate only for test, added in code
  Set(m, 0xF8, 0xFD, kPlain);
  Set(m, 0xFE, 0xFF, M | kGroup);
  return m;
}

constexpr uint16_t L = kLegacyPrefixes;

constexpr OpcodeMap MakeTwoByteMap() {
  OpcodeMap m{};
  Set(m, 0x00, 0x00, M | kGroup | L);
  Set(m, 0x01, 0x01, M | kMemOnly | kGroup, kNone);
  Set(m, 0x02, 0x03, M | L);                   // lar lsl
  Set(m, 0x06, 0x06, kPlain | L);              // clts
  Set(m, 0x08, 0x09, kPlain | L);              // invd wbinvd
  Set(m, 0x0B, 0x0B, kPlain | L);              // ud2
  Set(m, 0x0D, 0x0D, M | kMemOnly, kNone);     // prefetch
  Set(m, 0x10, 0x11, M, kAll);
  Set(m, 0x12, 0x12, M | kGroup, kAll);
  Set(m, 0x13, 0x13, M | kMemOnly, kNone | k66);
  Set(m, 0x14, 0x15, M, kNone | k66);
  Set(m, 0x16, 0x16, M | kGroup, kNone | k66 | kF3);
  Set(m, 0x17, 0x17, M | kMemOnly, kNone | k66);
  Set(m, 0x18, 0x18, M | kMemOnly | kGroup, kNone);
  Set(m, 0x1F, 0x1F, M | kGroup | L);          // nop r/m
  Set(m, 0x28, 0x29, M, kNone | k66);
  Set(m, 0x2A, 0x2A, M, kAll);
  Set(m, 0x2B, 0x2B, M | kMemOnly, kNone | k66);
  Set(m, 0x2C, 0x2D, M, kAll);
  Set(m, 0x2E, 0x2F, M, kNone | k66);
  Set(m, 0x30, 0x35, kPlain | L);              // wrmsr rdtsc rdmsr rdpmc sysenter sysexit
  Set(m, 0x40, 0x4F, M | L);                   // cmovcc
  Set(m, 0x50, 0x50, M | kRegOnly, kNone | k66);
  Set(m, 0x51, 0x51, M, kAll);
  Set(m, 0x52, 0x53, M, kNone | kF3);
  Set(m, 0x54, 0x57, M, kNone | k66);
  Set(m, 0x58, 0x5A, M, kAll);
  Set(m, 0x5B, 0x5B, M, kNone | k66 | kF3);
  Set(m, 0x5C, 0x5F, M, kAll);
  Set(m, 0x60, 0x6B, M, kNone | k66);
  Set(m, 0x6C, 0x6D, M, k66);
  Set(m, 0x6E, 0x6E, M, kNone | k66);
  Set(m, 0x6F, 0x6F, M, kNone | k66 | kF3);
  Set(m, 0x70, 0x70, MB, kAll);
  Set(m, 0x71, 0x73, MB | kRegOnly | kGroup, kNone | k66);
  Set(m, 0x74, 0x76, M, kNone | k66);
  Set(m, 0x77, 0x77, kPlain, kNone);           // emms
  Set(m, 0x7C, 0x7D, M, k66 | kF2);
  Set(m, 0x7E, 0x7F, M, kNone | k66 | kF3);
  Set(m, 0x80, 0x8F, kPlain | kImmZ | L);      // jcc rel32
  Set(m, 0x90, 0x9F, M | L);                   // setcc
  Set(m, 0xA0, 0xA2, kPlain | L);              // push fs, pop fs, cpuid
  Set(m, 0xA3, 0xA3, M | L);
  Set(m, 0xA4, 0xA4, MB | L);
  Set(m, 0xA5, 0xA5, M | L);
  Set(m, 0xA8, 0xA9, kPlain | L);
  Set(m, 0xAB, 0xAB, M | L);
  Set(m, 0xAC, 0xAC, MB | L);
  Set(m, 0xAD, 0xAD, M | L);
  Set(m, 0xAE, 0xAE, M | kGroup, kNone);
  Set(m, 0xAF, 0xB1, M | L);                   // imul cmpxchg
  Set(m, 0xB2, 0xB2, M | kMemOnly | L);        // lss
  Set(m, 0xB3, 0xB3, M | L);
  Set(m, 0xB4, 0xB5, M | kMemOnly | L);        // lfs lgs
  Set(m, 0xB6, 0xB7, M | L);
  Set(m, 0xB8, 0xB8, M, kF3);                  // popcnt
  Set(m, 0xBA, 0xBA, MB | kGroup | L);
  Set(m, 0xBB, 0xBF, M | L);
  Set(m, 0xC0, 0xC1, M | L);                   // xadd
  Set(m, 0xC2, 0xC2, MB, kAll);
  Set(m, 0xC3, 0xC3, M | kMemOnly, kNone);     // movnti
  Set(m, 0xC4, 0xC4, MB, kNone | k66);
  Set(m, 0xC5, 0xC5, MB | kRegOnly, kNone | k66);
  Set(m, 0xC6, 0xC6, MB, kNone | k66);
  Set(m, 0xC7, 0xC7, M | kMemOnly | kGroup, kNone);  // cmpxchg8b
  Set(m, 0xC8, 0xCF, kPlain | L);              // bswap
  Set(m, 0xD0, 0xD0, M, k66 | kF2);
  Set(m, 0xD1, 0xD5, M, kNone | k66);
  Set(m, 0xD6, 0xD6, M, k66);
  Set(m, 0xD7, 0xD7, M | kRegOnly, kNone | k66);
  Set(m, 0xD8, 0xE5, M, kNone | k66);
  Set(m, 0xE6, 0xE6, M, k66 | kF3 | kF2);
  Set(m, 0xE7, 0xE7, M | kMemOnly, kNone | k66);
  Set(m, 0xE8, 0xEF, M, kNone | k66);
  Set(m, 0xF0, 0xF0, M | kMemOnly, kF2);       // lddqu
  Set(m, 0xF1, 0xF6, M, kNone | k66);
  Set(m, 0xF7, 0xF7, M | kRegOnly, kNone | k66);
  Set(m, 0xF8, 0xFE, M, kNone | k66);
  return m;
}

// 0F 38: every opcode takes ModRM and no immediate.
constexpr OpcodeMap MakeMap0F38() {
  OpcodeMap m{};
  Set(m, 0x00, 0x0B, M, kNone | k66);          // SSSE3
  Set(m, 0x10, 0x10, M, k66);
  Set(m, 0x14, 0x15, M, k66);
  Set(m, 0x17, 0x17, M, k66);
  Set(m, 0x1C, 0x1E, M, kNone | k66);
  Set(m, 0x20, 0x25, M, k66);
  Set(m, 0x28, 0x29, M, k66);
  Set(m, 0x2A, 0x2A, M | kMemOnly, k66);
  Set(m, 0x2B, 0x2B, M, k66);
  Set(m, 0x30, 0x35, M, k66);
  Set(m, 0x37, 0x41, M, k66);
  Set(m, 0xC8, 0xCD, M, kNone);                // SHA
  Set(m, 0xDB, 0xDF, M, k66);                  // AES
  return m;
}

// 0F 3A: every opcode takes ModRM and an 8-bit immediate.
constexpr OpcodeMap MakeMap0F3A() {
  OpcodeMap m{};
  Set(m, 0x08, 0x0E, MB, k66);
  Set(m, 0x0F, 0x0F, MB, kNone | k66);         // palignr
  Set(m, 0x14, 0x17, MB, k66);
  Set(m, 0x20, 0x22, MB, k66);
  Set(m, 0x40, 0x42, MB, k66);
  Set(m, 0x44, 0x44, MB, k66);                 // pclmulqdq
  Set(m, 0x60, 0x63, MB, k66);                 // pcmpestrm ...
  Set(m, 0xCC, 0xCC, MB, kNone);               // sha1rnds4
  Set(m, 0xDF, 0xDF, MB, k66);                 // aeskeygenassist
  return m;
}

constexpr OpcodeMap kOneByte = MakeOneByteMap();
constexpr OpcodeMap kTwoByte = MakeTwoByteMap();
constexpr OpcodeMap kThreeByte38 = MakeMap0F38();
constexpr OpcodeMap kThreeByte3A = MakeMap0F3A();

// The VEX encodings accepted: a short list of common AVX instructions whose operand rules are known
// exactly. Everything else behind C4/C5 is refused.
struct VexEntry {
  uint8_t map;        // 1 = 0F, 2 = 0F38, 3 = 0F3A
  uint8_t opcode;
  uint8_t pp;         // Mandatory bits, indexed as VEX.pp (none, 66, F3, F2)
  bool usesVvvv;      // otherwise VEX.vvvv must be 1111
  bool imm8;
};
constexpr VexEntry kVexTable[] = {
    {1, 0x10, kNone | k66, false, false}, {1, 0x11, kNone | k66, false, false},  // vmovups/pd
    {1, 0x28, kNone | k66, false, false}, {1, 0x29, kNone | k66, false, false},  // vmovaps/pd
    {1, 0x54, kNone | k66, true, false},  {1, 0x55, kNone | k66, true, false},   // vand(n)ps/pd
    {1, 0x56, kNone | k66, true, false},  {1, 0x57, kNone | k66, true, false},   // vorps vxorps
    {1, 0x58, kNone | k66, true, false},  {1, 0x59, kNone | k66, true, false},   // vadd vmul
    {1, 0x5C, kNone | k66, true, false},  {1, 0x5D, kNone | k66, true, false},   // vsub vmin
    {1, 0x5E, kNone | k66, true, false},  {1, 0x5F, kNone | k66, true, false},   // vdiv vmax
    {1, 0x6F, k66 | kF3, false, false},   {1, 0x7F, k66 | kF3, false, false},    // vmovdqa/u
    {1, 0x70, k66 | kF3 | kF2, false, true},                                      // vpshufd/hw/lw
    {1, 0xC6, kNone | k66, true, true},                                           // vshufps/pd
    {1, 0xEF, k66, true, false},                                                  // vpxor
    {1, 0xEB, k66, true, false},  {1, 0xDB, k66, true, false},                    // vpor vpand
    {2, 0x00, k66, true, false},                                                  // vpshufb
    {3, 0x0F, k66, true, true},                                                   // vpalignr
};

struct Prefixes {
  int count = 0;
  bool operandSize16 = false;
  bool addressSize16 = false;
  bool lock = false;
  bool repF2 = false;
  bool repF3 = false;
};

bool IsLegacyPrefix(uint8_t b) {
  switch (b) {
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:
    case 0x66: case 0x67: case 0xF0: case 0xF2: case 0xF3:
      return true;
    default:
      return false;
  }
}

// Which mandatory prefix the prefixes select, or 0 when they are contradictory (66 together with
// F2/F3, or both F2 and F3): processors and disassemblers disagree on those, so they are refused.
uint8_t MandatoryPrefix(const Prefixes& p) {
  if (p.repF2 && p.repF3) return 0;
  if ((p.repF2 || p.repF3) && p.operandSize16) return 0;
  if (p.repF3) return kF3;
  if (p.repF2) return kF2;
  return p.operandSize16 ? k66 : kNone;
}

// Bytes taken by ModRM, SIB and displacement at p, or 0 when they run past `available`.
int AddressingLength(const uint8_t* p, size_t available, bool addressSize16) {
  if (available < 1) return 0;
  const int mod = p[0] >> 6;
  const int rm = p[0] & 7;
  int length = 1;
  if (mod == 3) return length;
  if (addressSize16) {
    if (mod == 1) length += 1;
    else if (mod == 2 || rm == 6) length += 2;
  } else {
    if (rm == 4) {
      if (available < 2) return 0;
      length += 1;
      if (mod == 0 && (p[1] & 7) == 5) length += 4;
    }
    if (mod == 1) length += 1;
    else if (mod == 2 || (mod == 0 && rm == 5)) length += 4;
  }
  return static_cast<size_t>(length) <= available ? length : 0;
}

// x87 escapes D8-DF: every memory form except a few holes, and the register forms that are not
// undocumented aliases.
bool X87Allows(uint8_t opcode, uint8_t modrm) {
  const int reg = (modrm >> 3) & 7;
  if ((modrm >> 6) != 3) {
    switch (opcode) {
      case 0xD9: return reg != 1;
      case 0xDB: return reg != 4 && reg != 6;
      case 0xDD: return reg != 5;
      default: return true;
    }
  }
  switch (opcode) {
    case 0xD8: return true;
    case 0xD9:
      if (reg <= 1 || reg >= 6) return true;
      if (reg == 2) return modrm == 0xD0;
      if (reg == 4) return modrm == 0xE0 || modrm == 0xE1 || modrm == 0xE4 || modrm == 0xE5;
      if (reg == 5) return modrm != 0xEF;
      return false;
    case 0xDA: return reg <= 3 || modrm == 0xE9;
    case 0xDB: return reg <= 3 || reg == 5 || reg == 6 || modrm == 0xE2 || modrm == 0xE3;
    case 0xDC: return reg != 2 && reg != 3;
    case 0xDD: return reg == 0 || (reg >= 2 && reg <= 5);
    case 0xDE: return reg <= 1 || reg >= 4 || modrm == 0xD9;
    case 0xDF: return modrm == 0xE0 || reg == 5 || reg == 6;
  }
  return false;
}

// ModRM.reg selects the instruction within these opcodes; only the ones known for certain pass.
bool GroupAllows(int map, uint8_t opcode, uint8_t modrm, uint8_t mandatory) {
  const int reg = (modrm >> 3) & 7;
  const bool isReg = (modrm >> 6) == 3;
  if (map == 1) {
    if (opcode >= 0xD8 && opcode <= 0xDF) return X87Allows(opcode, modrm);
    switch (opcode) {
      case 0x8C: return reg <= 5;
      case 0x8E: return reg <= 5 && reg != 1;  // no mov to cs
      case 0x8F: return reg == 0;              // other values start an XOP prefix
      case 0xC0: case 0xC1: case 0xD0: case 0xD1: case 0xD2: case 0xD3:
        return reg != 6;                       // the undocumented sal alias
      case 0xC6: case 0xC7: return reg == 0;   // reg 7 is xabort/xbegin
      case 0xF6: case 0xF7: return reg != 1;   // the undocumented test alias
      case 0xFE: return reg <= 1;
      case 0xFF: return reg != 7 && !(isReg && (reg == 3 || reg == 5));
    }
    return false;
  }
  switch (opcode) {  // 0F map
    case 0x00: return reg <= 5;
    case 0x01: return reg != 5;
    case 0x12: case 0x16: return mandatory != k66 || !isReg;  // movlpd/movhpd: memory only
    case 0x18: return reg <= 3;
    case 0x1F: return reg == 0;
    case 0x71: case 0x72: return reg == 2 || reg == 4 || reg == 6;
    case 0x73: return reg == 2 || reg == 6 || (mandatory == k66 && (reg == 3 || reg == 7));
    case 0xAE: return isReg ? (reg >= 5 && (modrm & 7) == 0) : true;
    case 0xBA: return reg >= 4;
    case 0xC7: return reg == 1;
  }
  return false;
}

// The lock prefix is only defined on read-modify-write forms with a memory destination.
bool LockAllows(int map, uint8_t opcode, uint8_t modrm, bool hasModRM) {
  if (!hasModRM || (modrm >> 6) == 3) return false;
  const int reg = (modrm >> 3) & 7;
  if (map == 1) {
    if (opcode < 0x38) return (opcode & 7) <= 1;  // add or adc sbb and sub xor, r/m destination
    switch (opcode) {
      case 0x80: case 0x81: case 0x82: case 0x83: return reg != 7;
      case 0x86: case 0x87: return true;
      case 0xF6: case 0xF7: return reg == 2 || reg == 3;
      case 0xFE: case 0xFF: return reg <= 1;
    }
    return false;
  }
  if (map == 2) {
    switch (opcode) {
      case 0xAB: case 0xB3: case 0xBB: case 0xB0: case 0xB1: case 0xC0: case 0xC1: return true;
      case 0xBA: return reg >= 5;
      case 0xC7: return reg == 1;
    }
  }
  return false;
}

// VEX in 32-bit mode: C4/C5 followed by a byte whose top two bits are set (with mod < 3 the same
// bytes are les/lds). `p` points at C4/C5.
int DecodeVex(const uint8_t* p, size_t available, const Prefixes& prefixes, int start) {
  if (prefixes.operandSize16 || prefixes.repF2 || prefixes.repF3 || prefixes.lock) return 0;
  const bool threeByte = p[0] == 0xC4;
  const int vexLength = threeByte ? 3 : 2;
  if (available < static_cast<size_t>(vexLength) + 1) return 0;
  int map = 1;
  uint8_t last = p[1];  // the byte holding vvvv, L and pp
  if (threeByte) {
    if ((p[1] & 0x20) == 0) return 0;  // inverted B must be 1: there is no r8-r15 here
    map = p[1] & 0x1F;
    last = p[2];
  }
  if ((last & 0x40) == 0) return 0;  // vvvv above 7 does not exist in 32-bit mode
  const int vvvv = (~last >> 3) & 0xF;
  const int pp = last & 3;
  const uint8_t opcode = p[vexLength];
  for (const VexEntry& e : kVexTable) {
    if (e.map != map || e.opcode != opcode || !(e.pp & (1 << pp))) continue;
    if (!e.usesVvvv && vvvv != 0) return 0;
    int length = vexLength + 1;
    const int addressing = AddressingLength(p + length, available - length, prefixes.addressSize16);
    if (addressing == 0) return 0;
    length += addressing + (e.imm8 ? 1 : 0);
    if (start + length > kMaxInstructionLength || static_cast<size_t>(length) > available) return 0;
    return start + length;
  }
  // vzeroupper / vzeroall: no ModRM at all.
  if (map == 1 && opcode == 0x77 && pp == 0 && vvvv == 0) return start + vexLength + 1;
  return 0;
}

void NoteBranch(DecodedInstruction* out, RelativeBranch kind, int operandOffset, int size) {
  out->branch = kind;
  out->branchOffset = operandOffset;
  out->branchSize = size;
}

}  // namespace

int DecodeInstruction(const uint8_t* code, size_t available, DecodedInstruction* out) {
  *out = DecodedInstruction{};
  if (available > kMaxInstructionLength) available = kMaxInstructionLength;
  Prefixes prefixes;
  size_t pos = 0;
  while (pos < available && IsLegacyPrefix(code[pos])) {
    switch (code[pos]) {
      case 0x66: prefixes.operandSize16 = true; break;
      case 0x67: prefixes.addressSize16 = true; break;
      case 0xF0: prefixes.lock = true; break;
      case 0xF2: prefixes.repF2 = true; break;
      case 0xF3: prefixes.repF3 = true; break;
    }
    ++pos;
  }
  if (pos >= available) return 0;
  out->opcodeOffset = static_cast<int>(pos);

  const uint8_t first = code[pos];
  if ((first == 0xC4 || first == 0xC5) && pos + 1 < available && (code[pos + 1] >> 6) == 3) {
    out->length = DecodeVex(code + pos, available - pos, prefixes, static_cast<int>(pos));
    return out->length;
  }

  int map = 1;
  OpcodeEntry entry = kOneByte[first];
  uint8_t opcode = first;
  if (first == 0x0F) {
    if (++pos >= available) return 0;
    opcode = code[pos];
    map = 2;
    entry = kTwoByte[opcode];
    if (opcode == 0x38 || opcode == 0x3A) {
      if (++pos >= available) return 0;
      entry = (opcode == 0x38 ? kThreeByte38 : kThreeByte3A)[code[pos]];
      opcode = code[pos];
      map = 3;
    }
  }
  ++pos;  // past the opcode
  if (entry.shape == kInvalid) return 0;
  if (map >= 2 && !(entry.shape & kLegacyPrefixes)) {
    if (!(MandatoryPrefix(prefixes) & entry.prefixes)) return 0;
  }

  const bool hasModRM = (entry.shape & kModRM) != 0;
  uint8_t modrm = 0;
  if (hasModRM) {
    if (pos >= available) return 0;
    modrm = code[pos];
    const bool isReg = (modrm >> 6) == 3;
    if ((entry.shape & kMemOnly) && isReg) return 0;
    if ((entry.shape & kRegOnly) && !isReg) return 0;
    if ((entry.shape & kGroup) && !GroupAllows(map, opcode, modrm, MandatoryPrefix(prefixes))) {
      return 0;
    }
    const int addressing = AddressingLength(code + pos, available - pos, prefixes.addressSize16);
    if (addressing == 0) return 0;
    pos += addressing;
  }
  if (prefixes.lock && !LockAllows(map, opcode, modrm, hasModRM)) return 0;

  const int immZ = prefixes.operandSize16 ? 2 : 4;
  const size_t immediateAt = pos;
  if (entry.shape & kImm16) pos += 2;
  if (entry.shape & kImm8) pos += 1;
  if (entry.shape & kImmZ) pos += immZ;
  if (entry.shape & kMoffs) pos += prefixes.addressSize16 ? 2 : 4;
  if (entry.shape & kFarPtr) pos += immZ + 2;
  if (map == 1 && (opcode == 0xF6 || opcode == 0xF7) && ((modrm >> 3) & 7) == 0) {
    pos += opcode == 0xF6 ? 1 : immZ;  // test r/m, imm
  }
  if (pos > available) return 0;
  out->length = static_cast<int>(pos);

  const int immediateOffset = static_cast<int>(immediateAt);
  if (map == 1) {
    if (opcode >= 0x70 && opcode <= 0x7F) NoteBranch(out, RelativeBranch::kJcc, immediateOffset, 1);
    if (opcode >= 0xE0 && opcode <= 0xE3) NoteBranch(out, RelativeBranch::kLoop, immediateOffset, 1);
    if (opcode == 0xE8) NoteBranch(out, RelativeBranch::kCall, immediateOffset, immZ);
    if (opcode == 0xE9) NoteBranch(out, RelativeBranch::kJmp, immediateOffset, immZ);
    if (opcode == 0xEB) NoteBranch(out, RelativeBranch::kJmp, immediateOffset, 1);
    const int reg = (modrm >> 3) & 7;
    out->endsFlow = opcode == 0xC2 || opcode == 0xC3 || opcode == 0xCA || opcode == 0xCB ||
                    opcode == 0xCF || opcode == 0xE9 || opcode == 0xEA || opcode == 0xEB ||
                    (opcode == 0xFF && (reg == 4 || reg == 5));
  } else if (map == 2 && opcode >= 0x80 && opcode <= 0x8F) {
    NoteBranch(out, RelativeBranch::kJcc, immediateOffset, immZ);
  }
  return out->length;
}

int DecodeInstructionLength(const uint8_t* code, size_t available) {
  DecodedInstruction ignored;
  return DecodeInstruction(code, available, &ignored);
}
