// The decoder and the trampoline builder on arbitrary bytes: no crash, no read past the input, no
// write past the trampoline buffer (a heap block of exactly the capacity, so ASan sees overruns),
// and every accepted layout consistent with what was decoded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/little_endian.h"
#include "hooking/detour/instruction_length.h"
#include "hooking/detour/trampoline_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // First byte: the trampoline's capacity (small ones exercise the bound); the rest: the target.
  const size_t capacity = data[0];
  const std::vector<uint8_t> code(data + 1, data + size);

  DecodedInstruction d;
  const int length = DecodeInstruction(code.data(), code.size(), &d);
  if (length < 0 || length > 15 || static_cast<size_t>(length) > code.size()) abort();
  if (length > 0 && d.branch != RelativeBranch::kNone &&
      d.branchOffset + d.branchSize != length && d.branchSize != 0) {
    abort();  // every relative operand this decoder knows is the instruction's last field
  }

  std::vector<uint8_t> buffer(capacity);
  TrampolineLayout layout;
  if (BuildTrampoline({code.data(), code.size(), 0x00401000u},
                      {buffer.data(), buffer.size(), 0x7FFE0000u}, &layout) == HookStatus::kInstalled) {
    if (layout.displacedBytes < kJumpSize || layout.displacedBytes > code.size()) abort();
    if (layout.trampolineBytes > capacity || layout.trampolineBytes < kJumpSize) abort();
    // The copy ends with the jump back to the first byte that was not displaced.
    const uint8_t* back = buffer.data() + layout.trampolineBytes - kJumpSize;
    const uint32_t rel = ReadLittleEndian32(back + 1);
    const uint32_t from = 0x7FFE0000u + static_cast<uint32_t>(layout.trampolineBytes);
    if (back[0] != 0xE9 || from + rel != 0x00401000u + layout.displacedBytes) abort();
  }
  return 0;
}
