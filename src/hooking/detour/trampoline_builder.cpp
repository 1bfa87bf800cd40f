#include "hooking/detour/trampoline_builder.h"

#include <cstring>

#include "hooking/detour/instruction_length.h"

namespace {

constexpr int kMaxDisplaced = static_cast<int>(kMaxDisplacedInstructions);

struct DisplacedInstruction {
  DecodedInstruction decoded;
  size_t sourceOffset = 0;
  size_t copyOffset = 0;
  size_t copySize = 0;
};

void Store32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

int32_t LoadDisplacement(const uint8_t* at, int size) {
  if (size == 1) return static_cast<int8_t>(at[0]);
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(at[i]) << (8 * i);
  return static_cast<int32_t>(value);
}

// Size of the instruction once it runs from the trampoline.
size_t CopySize(const DecodedInstruction& d) {
  if (d.branch == RelativeBranch::kJmp && d.branchSize == 1) return 5;  // E9 rel32
  if (d.branch == RelativeBranch::kJcc && d.branchSize == 1) return 6;  // 0F 8x rel32
  if (d.branch == RelativeBranch::kCall) return 10;                     // push imm32; jmp rel32
  return static_cast<size_t>(d.length);
}

}  // namespace

void WriteJumpRel32(uint8_t* at, uint32_t atAddress, uint32_t destination) {
  at[0] = 0xE9;
  Store32(at + 1, destination - (atAddress + 5));
}

bool BuildTrampoline(const CodeSource& target, const CodeBuffer& trampoline,
                     TrampolineLayout* layout) {
  // Choose the instructions to move and lay out the copy. Nothing is written yet, so a refusal
  // midway leaves the buffer as it was.
  DisplacedInstruction moved[kMaxDisplaced];
  int count = 0;
  size_t sourceEnd = 0;
  size_t copyEnd = 0;
  while (sourceEnd < kJumpSize) {
    DisplacedInstruction& m = moved[count++];
    if (DecodeInstruction(target.bytes + sourceEnd, target.size - sourceEnd, &m.decoded) == 0) {
      return false;
    }
    // An operand-size prefix on a relative branch truncates EIP to 16 bits: never code worth hooking.
    if (m.decoded.branch != RelativeBranch::kNone && m.decoded.branchSize == 2) return false;
    m.sourceOffset = sourceEnd;
    sourceEnd += static_cast<size_t>(m.decoded.length);
    // A ret or jmp before the jump fits: the bytes behind it may be another function's, or a
    // branch target the jump would cut in half.
    if (m.decoded.endsFlow && sourceEnd < kJumpSize) return false;
    m.copyOffset = copyEnd;
    m.copySize = CopySize(m.decoded);
    copyEnd += m.copySize;
  }
  if (copyEnd + kJumpSize > trampoline.capacity) return false;

  // Copy each instruction, re-aiming relative branches from the copy's address.
  for (int i = 0; i < count; ++i) {
    const DisplacedInstruction& m = moved[i];
    const DecodedInstruction& d = m.decoded;
    const uint8_t* in = target.bytes + m.sourceOffset;
    uint8_t* out = trampoline.bytes + m.copyOffset;
    const uint32_t outAddress = trampoline.address + static_cast<uint32_t>(m.copyOffset);
    const uint32_t nextAddress = target.address + static_cast<uint32_t>(m.sourceOffset + d.length);
    if (d.branch == RelativeBranch::kNone) {
      std::memcpy(out, in, m.copySize);
      continue;
    }
    uint32_t destination = nextAddress + LoadDisplacement(in + d.branchOffset, d.branchSize);

    // Branches into the displaced bytes go to their copy: the originals become the jump. A branch
    // into the middle of a displaced instruction has no copy to go to.
    const uint32_t intoDisplaced = destination - target.address;
    const bool staysInside = intoDisplaced < sourceEnd;
    if (staysInside) {
      int j = 0;
      while (j < count && moved[j].sourceOffset != intoDisplaced) ++j;
      if (j == count) return false;
      destination = trampoline.address + static_cast<uint32_t>(moved[j].copyOffset);
    }

    switch (d.branch) {
      case RelativeBranch::kLoop: {
        // loop/loopcc/jecxz/jcxz have no rel32 form, so only one that stays in the copy can move.
        if (!staysInside) return false;
        const int32_t rel = static_cast<int32_t>(destination - (outAddress + d.length));
        if (rel < -128 || rel > 127) return false;
        std::memcpy(out, in, m.copySize);
        out[d.branchOffset] = static_cast<uint8_t>(rel);
        break;
      }
      case RelativeBranch::kCall:
        // A call rel32 is 5 bytes, so it is always the last displaced instruction and returns to
        // where the trampoline would jump back anyway. It becomes push <original return address>;
        // jmp: callees that read their return address (PIC thunks, another hooker's stub) see
        // what they would have seen.
        out[0] = 0x68;
        Store32(out + 1, nextAddress);
        WriteJumpRel32(out + 5, outAddress + 5, destination);
        break;
      case RelativeBranch::kJmp:
      case RelativeBranch::kJcc:
        if (d.branchSize == 4) {
          std::memcpy(out, in, m.copySize);
          Store32(out + d.branchOffset, destination - (outAddress + d.length));
        } else if (d.branch == RelativeBranch::kJmp) {
          WriteJumpRel32(out, outAddress, destination);
        } else {
          // Widened rel8 jcc; prefixes (branch hints) are dropped with the short form.
          out[0] = 0x0F;
          out[1] = static_cast<uint8_t>(0x80 | (in[d.opcodeOffset] & 0x0F));
          Store32(out + 2, destination - (outAddress + 6));
        }
        break;
      case RelativeBranch::kNone:
        break;
    }
  }

  // Continue with the rest of the target.
  WriteJumpRel32(trampoline.bytes + copyEnd, trampoline.address + static_cast<uint32_t>(copyEnd),
                 target.address + static_cast<uint32_t>(sourceEnd));
  layout->displacedBytes = sourceEnd;
  layout->trampolineBytes = copyEnd + kJumpSize;
  layout->instructionCount = static_cast<size_t>(count);
  for (int i = 0; i < count; ++i) {
    layout->targetOffsets[i] = static_cast<uint8_t>(moved[i].sourceOffset);
    layout->copyOffsets[i] = static_cast<uint8_t>(moved[i].copyOffset);
  }
  return true;
}

StoppedThread MoveStoppedThread(const TrampolineLayout& layout, uint32_t targetAddress,
                                uint32_t trampolineAddress, uint32_t* ip) {
  const uint32_t offset = *ip - targetAddress;
  if (offset == 0 || offset >= layout.displacedBytes) return StoppedThread::kStays;
  for (size_t i = 1; i < layout.instructionCount; ++i) {
    if (layout.targetOffsets[i] == offset) {
      *ip = trampolineAddress + layout.copyOffsets[i];
      return StoppedThread::kMoves;
    }
  }
  return StoppedThread::kCannotMove;
}
