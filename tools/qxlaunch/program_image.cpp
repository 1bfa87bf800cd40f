#include "program_image.h"

#include <cstdio>

#include "base/little_endian.h"

namespace {

constexpr uint16_t kMachineI386 = 0x014C;
constexpr uint16_t kOptionalMagicPe32 = 0x010B;
constexpr uint16_t kCharacteristicExecutable = 0x0002;
constexpr uint16_t kCharacteristicDll = 0x2000;

}  // namespace

ImageInfo ClassifyImage(const uint8_t* bytes, size_t size) {
  const ImageInfo notWindows = {ImageKind::kNotWindowsImage, 0};
  if (size < 0x40 || bytes[0] != 'M' || bytes[1] != 'Z') return notWindows;
  const uint32_t peOffset = ReadLittleEndian32(bytes + 0x3C);
  // Signature (4), file header (20), then the optional header's magic (2).
  if (peOffset > size || size - peOffset < 26) return notWindows;
  const uint8_t* pe = bytes + peOffset;
  if (pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0) return notWindows;
  const uint16_t machine = ReadLittleEndian16(pe + 4);
  const uint16_t characteristics = ReadLittleEndian16(pe + 22);
  const uint16_t magic = ReadLittleEndian16(pe + 24);
  // A header that claims i386 but carries the 64-bit optional header is no 32-bit image either.
  if (machine != kMachineI386 || magic != kOptionalMagicPe32) return {ImageKind::kOtherMachine, machine};
  if ((characteristics & kCharacteristicExecutable) == 0) return {ImageKind::kNotWindowsImage, machine};
  return {(characteristics & kCharacteristicDll) != 0 ? ImageKind::kLibrary32 : ImageKind::kProgram32, machine};
}

std::string MachineName(uint16_t machine) {
  switch (machine) {
    case 0x014C:
      return "x86";
    case 0x8664:
      return "x64";
    case 0x0200:
      return "Itanium";
    case 0x01C4:
      return "ARM";
    case 0xAA64:
      return "ARM64";
    default:
      break;
  }
  char name[32];
  std::snprintf(name, sizeof name, "machine type 0x%04X", machine);
  return name;
}
