// The launcher's reading of program headers: what it refuses before a process exists. Headers are
// built here byte by byte; a cut or lying header must be refused without reading past the bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "program_image.h"

namespace {

// The defaults describe a 32-bit executable: PE header at 0x80, machine 0x014C, optional-header
// magic 0x010B, in 0x200 bytes. size is the total length of the bytes Build returns.
struct Header {
  uint32_t peOffset = 0x80;
  uint16_t machine = 0x014C;
  uint16_t characteristics = 0x0102;  // executable, 32-bit words
  uint16_t magic = 0x010B;
  size_t size = 0x200;
};

// Writes MZ, the PE offset at 0x3C, "PE" and two zero bytes at that offset, then machine,
// characteristics and magic at +4, +22 and +24. put16 silently drops any write that would pass the
// end, so a small size yields a cut header instead of an overrun.
std::vector<uint8_t> Build(const Header& h) {
  std::vector<uint8_t> bytes(h.size, 0);
  auto put16 = [&](size_t at, uint16_t v) {
    if (at + 2 <= bytes.size()) bytes[at] = v & 0xFF, bytes[at + 1] = v >> 8;
  };
  auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF), put16(at + 2, v >> 16); };
  bytes[0] = 'M', bytes[1] = 'Z';
  put32(0x3C, h.peOffset);
  if (h.peOffset + 4 <= bytes.size()) {
    bytes[h.peOffset] = 'P', bytes[h.peOffset + 1] = 'E';
  }
  put16(h.peOffset + 4, h.machine);
  put16(h.peOffset + 22, h.characteristics);
  put16(h.peOffset + 24, h.magic);
  return bytes;
}

TEST(QxlaunchProgramImage, KindsAndRefusals) {
  struct Row {
    const char* what;
    Header header;
    ImageKind kind;
  };
  // The magic occupies 0x80 + 24 and 0x80 + 25. A size of 0x80 + 26 holds it whole, while 0x80 +
  // 25 cuts its second byte. A size of 0x3F drops the upper half of the PE offset at 0x3C.
  const Row rows[] = {
      {"32-bit program", {}, ImageKind::kProgram32},
      {"32-bit DLL", {0x80, 0x014C, 0x2102}, ImageKind::kLibrary32},
      {"x64 program", {0x80, 0x8664, 0x0022, 0x020B}, ImageKind::kOtherMachine},
      {"i386 machine with a PE32+ header", {0x80, 0x014C, 0x0102, 0x020B}, ImageKind::kOtherMachine},
      {"ARM64 DLL", {0x80, 0xAA64, 0x2022, 0x020B}, ImageKind::kOtherMachine},
      {"object file, not executable", {0x80, 0x014C, 0x0100}, ImageKind::kNotWindowsImage},
      {"PE header past the bytes", {0x1000}, ImageKind::kNotWindowsImage},
      {"PE offset near 4 GiB", {0xFFFFFFF0u}, ImageKind::kNotWindowsImage},
      {"header cut before the magic", {0x80, 0x014C, 0x0102, 0x010B, 0x80 + 25}, ImageKind::kNotWindowsImage},
      {"header ending at the magic", {0x80, 0x014C, 0x0102, 0x010B, 0x80 + 26}, ImageKind::kProgram32},
      {"only the DOS stub's start", {0x80, 0x014C, 0x0102, 0x010B, 0x3F}, ImageKind::kNotWindowsImage},
  };
  for (const Row& row : rows) {
    const std::vector<uint8_t> bytes = Build(row.header);
    EXPECT_EQ(ClassifyImage(bytes.data(), bytes.size()).kind, row.kind) << row.what;
  }
  std::vector<uint8_t> notPe = Build({});
  // Overwrites the E of the PE signature.
  notPe[0x81] = 'X';
  EXPECT_EQ(ClassifyImage(notPe.data(), notPe.size()).kind, ImageKind::kNotWindowsImage);
  EXPECT_EQ(ClassifyImage("MZ plain text, not a program").kind, ImageKind::kNotWindowsImage);
  EXPECT_EQ(ClassifyImage("").kind, ImageKind::kNotWindowsImage);

  const std::vector<uint8_t> x64 = Build({0x80, 0x8664, 0x0022, 0x020B});
  // The machine type is still reported for a refused machine, and an unknown type is named in hex.
  EXPECT_EQ(ClassifyImage(x64.data(), x64.size()).machine, 0x8664);
  EXPECT_EQ(MachineName(0x8664), "x64");
  EXPECT_EQ(MachineName(0x1234), "machine type 0x1234");
}

}  // namespace
