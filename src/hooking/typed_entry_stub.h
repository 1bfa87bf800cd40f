// The entry stub of a typed hook: the code a detoured stdcall function or COM method jumps to when
// its handler has the hooked function's own signature. The call reaches the handler exactly as
// the caller made it (arguments and return address where they were), with only eax changed:
//
//   B8 <record>    mov eax, imm32    the HookRecord: the handler's first, register-passed parameter
//   E9 <rel32>     jmp handler       the handler returns to the caller itself, removing the arguments
//
// Only for functions that leave eax free at entry (stdcall and COM methods do; thiscall code
// keeps its object in ecx, which this stub leaves alone too). Portable so the bytes can be
// checked on any host.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kTypedEntryStubSize = 10;

// Writes the stub into `out` (at least kTypedEntryStubSize bytes); stubAddress is where `out` runs.
void WriteTypedEntryStub(uint8_t* out, uint32_t stubAddress, uint32_t recordAddress, uint32_t handlerAddress);
