#include "hooking/entry_stub.h"

namespace {
void Put32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}
}  // namespace

void WriteEntryStub(uint8_t* out, uint32_t stubAddress, uint32_t recordAddress, uint32_t handlerAddress,
                    uint32_t argCount) {
  out[0] = 0x60;  // pushad
  out[1] = 0x9C;  // pushfd
  out[2] = 0x54;  // push esp
  out[3] = 0x68;  // push imm32
  Put32(out + 4, recordAddress);
  out[8] = 0xE8;  // call rel32, relative to the end of the call (stub + 13)
  Put32(out + 9, handlerAddress - (stubAddress + 13));
  out[13] = 0x9D;  // popfd
  out[14] = 0x61;  // popad
  out[15] = 0xC2;  // ret imm16
  Put32(out + 16, argCount * 4);
}
