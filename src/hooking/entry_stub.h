// The per-hook entry stub: the code a detoured function jumps to. It turns the live call into a
// RegisterContext on the caller's own stack and calls the handler with it:
//
//   60                pushad            the general registers, eax at the highest address
//   9C                pushfd
//   54                push esp          the RegisterContext pointer
//   68 <record>       push imm32        the HookRecord
//   E8 <rel32>        call handler      stdcall: removes both arguments
//   9D                popfd
//   61                popad             reloads what the handler left in the context
//   C2 <argCount*4>   ret imm16         back to the game's caller, removing its arguments
//
// Portable so the exact bytes can be checked on any host.
#pragma once
#include <cstddef>
#include <cstdint>

// 18 bytes of code; the ret immediate is written as a 32-bit value, so 20 bytes are written and
// the two behind the stub are zero.
constexpr size_t kEntryStubSize = 18;
constexpr size_t kEntryStubWriteSize = 20;

// Writes the stub into `out` (at least kEntryStubWriteSize bytes); stubAddress is where `out` runs.
void WriteEntryStub(uint8_t* out, uint32_t stubAddress, uint32_t recordAddress, uint32_t handlerAddress,
                    uint32_t argCount);
