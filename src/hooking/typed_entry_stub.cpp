/*
 * Writes the stub bytes: mov eax with the record, then a rel32 jump measured from the stub's fifth
 * byte.
 */
#include "hooking/typed_entry_stub.h"

#include "base/little_endian.h"
#include "hooking/detour/trampoline_builder.h"

void WriteTypedEntryStub(uint8_t* out, uint32_t stubAddress, uint32_t recordAddress, uint32_t handlerAddress) {
  out[0] = 0xB8;
  WriteLittleEndian32(out + 1, recordAddress);
  WriteJumpRel32(out + 5, stubAddress + 5, handlerAddress);
}
