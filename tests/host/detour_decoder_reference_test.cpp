// The instruction-length decoder against Zydis, over the code of real 32-bit Windows binaries and
// over random bytes. Whatever the decoder accepts must agree with the reference in length and in
// where a relative branch operand sits; what it refuses is only counted.
#include <Zydis/Zydis.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "hooking/detour/instruction_length.h"

namespace {

// Just enough of the PE format to find code: the section table and the export directory.
class PeImage {
 public:
  // An unreadable or missing file leaves file_ empty, which Parse rejects at its first size check,
  // so valid() is false.
  explicit PeImage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    file_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    valid_ = Parse();
  }
  // Addresses and sizes as the section table records them; executable comes from the 0x20000000
  // bit of the section's flags word.
  struct Section {
    uint32_t rva, virtualSize, fileOffset, rawSize;
    bool executable;
  };
  bool valid() const { return valid_; }
  const std::vector<Section>& sections() const { return sections_; }
  const std::vector<uint32_t>& exportRvas() const { return exports_; }
  const uint8_t* data() const { return file_.data(); }

  // The section holding rva, or null; *available = bytes of file data from rva to its end.
  const Section* Find(uint32_t rva, size_t* available) const {
    for (const Section& s : sections_) {
      // Only bytes both present in the file and inside the virtual size count, so a section is cut
      // to the shorter of the two; the first section that holds rva wins.
      const uint32_t size = s.rawSize < s.virtualSize ? s.rawSize : s.virtualSize;
      if (rva >= s.rva && rva - s.rva < size) {
        *available = size - (rva - s.rva);
        return &s;
      }
    }
    return nullptr;
  }

 private:
  // Reads past the end give 0 instead of touching memory, so a bad offset makes later checks fail
  // rather than crash; FileOffset relies on this by returning file_.size() for unmapped RVAs.
  uint32_t U32(size_t at) const {
    if (at + 4 > file_.size()) return 0;
    return ReadLittleEndian32(&file_[at]);
  }
  uint16_t U16(size_t at) const {
    return at + 2 > file_.size() ? 0 : ReadLittleEndian16(&file_[at]);
  }
  // Fills sections_ and exports_; returns false only for a file that is not a 32-bit image of the
  // expected shape or whose section data runs past the file.
  bool Parse() {
    if (file_.size() < 0x40 || U16(0) != 0x5A4D) return false;
    const size_t pe = U32(0x3C);
    if (U32(pe) != 0x00004550 || U16(pe + 4) != 0x14C) return false;  // PE\0\0, i386
    const int sectionCount = U16(pe + 6);
    const size_t optional = pe + 24;
    if (U16(optional) != 0x10B) return false;  // PE32
    // The section table follows the optional header, whose size is read from pe + 20.
    const size_t sectionTable = optional + U16(pe + 20);
    for (int i = 0; i < sectionCount; ++i) {
      const size_t at = sectionTable + 40 * static_cast<size_t>(i);
      Section s{U32(at + 12), U32(at + 8), U32(at + 20), U32(at + 16),
                (U32(at + 36) & 0x20000000u) != 0};
      // One section whose raw data overruns the file rejects the whole image.
      if (static_cast<size_t>(s.fileOffset) + s.rawSize > file_.size()) return false;
      sections_.push_back(s);
    }
    const uint32_t exportRva = U32(optional + 96);
    const uint32_t exportSize = U32(optional + 100);
    size_t available = 0;
    // No export directory, or one outside every section, still leaves a valid image with no
    // exports.
    if (exportRva == 0 || Find(exportRva, &available) == nullptr) return true;
    const size_t dir = FileOffset(exportRva);
    const uint32_t count = U32(dir + 20);
    const size_t functions = FileOffset(U32(dir + 28));
    // Stops at the file's end even when the stored count is larger.
    for (uint32_t i = 0; i < count && functions + 4 * (i + 1) <= file_.size(); ++i) {
      const uint32_t rva = U32(functions + 4 * i);
      // An entry pointing inside the export directory itself is a forwarder, not code, and is
      // skipped, as are zero entries.
      const bool forwarder = rva >= exportRva && rva < exportRva + exportSize;
      if (rva != 0 && !forwarder) exports_.push_back(rva);
    }
    return true;
  }
  size_t FileOffset(uint32_t rva) const {
    size_t available = 0;
    const Section* s = Find(rva, &available);
    return s ? s->fileOffset + (rva - s->rva) : file_.size();
  }

  std::vector<uint8_t> file_;
  std::vector<Section> sections_;
  std::vector<uint32_t> exports_;
  bool valid_ = false;
};

// compared counts positions the reference decodes and refused is a subset of them; disagreements
// also count positions the reference refuses but the decoder accepts, and only the first twelve
// reach examples.
struct Tally {
  uint64_t compared = 0;
  uint64_t refused = 0;  // the reference decodes, the decoder says 0
  uint64_t disagreements = 0;
  std::string examples;
};

class Reference {
 public:
  // 32-bit legacy mode with a 32-bit stack, matching the i386 images Parse accepts.
  Reference() { ZydisDecoderInit(&decoder_, ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32); }

  // Compares one position. Returns the reference's length (0 if it cannot decode there).
  int Compare(const uint8_t* code, size_t available, Tally* tally,
              ZydisDecodedInstruction* reference) {
    // The reference and the decoder read the same bytes with the same limit.
    const bool known = ZYAN_SUCCESS(
        ZydisDecoderDecodeInstruction(&decoder_, nullptr, code, available, reference));
    DecodedInstruction ours;
    const int length = DecodeInstruction(code, available, &ours);
    if (known) ++tally->compared;
    if (length == 0) {
      if (known) ++tally->refused;
      // A refusal is not a disagreement; returning the reference's length still lets the caller
      // step over the instruction.
      return known ? reference->length : 0;
    }
    std::string problem;
    if (!known) {
      problem = "accepted, reference refuses";
    } else if (length != reference->length) {
      problem = "length " + std::to_string(length) + " vs " + std::to_string(reference->length);
    } else {
      const auto& imm = reference->raw.imm[0];
      const bool relative = imm.is_relative;
      const bool oursRelative = ours.branch != RelativeBranch::kNone;
      // Zydis gives operand sizes in bits and the decoder in bytes, hence the factor 8; the
      // offsets must match exactly.
      if (relative != oursRelative ||
          (relative && (imm.offset != ours.branchOffset || imm.size != 8 * ours.branchSize))) {
        problem = "relative operand differs";
      }
    }
    if (!problem.empty()) {
      ++tally->disagreements;
      if (tally->disagreements <= 12) {
        // Fifteen bytes at three characters each fit in 64; each snprintf writes "XX " and a
        // terminator the next call overwrites.
        char hex[64] = {};
        for (size_t i = 0; i < 15 && i < available; ++i) {
          std::snprintf(hex + 3 * i, 4, "%02X ", code[i]);
        }
        tally->examples += std::string(hex) + ": " + problem + "\n";
      }
    }
    // 0 tells the caller the reference could not decode here.
    return known ? reference->length : 0;
  }

 private:
  ZydisDecoder decoder_;
};

// Installed Wine and MinGW i686 DLLs; any that are missing or fail to parse are skipped by the
// test.
std::vector<std::string> ReferenceBinaries() {
  std::vector<std::string> paths;
  const char* wine = "/usr/lib/i386-linux-gnu/wine/i386-windows/";
  for (const char* name : {"d3d9.dll", "d3d11.dll", "d3d10.dll", "dxgi.dll", "opengl32.dll",
                           "wined3d.dll", "kernel32.dll", "kernelbase.dll", "ntdll.dll",
                           "msvcrt.dll", "ucrtbase.dll", "user32.dll", "gdi32.dll", "ole32.dll",
                           "combase.dll", "advapi32.dll", "shell32.dll", "comctl32.dll",
                           "d3dx9_43.dll", "ws2_32.dll"}) {
    paths.push_back(std::string(wine) + name);
  }
  for (const char* path : {"/usr/lib/gcc/i686-w64-mingw32/12-posix/libstdc++-6.dll",
                           "/usr/lib/gcc/i686-w64-mingw32/12-posix/libgcc_s_dw2-1.dll",
                           "/usr/lib/gcc/i686-w64-mingw32/12-posix/libgomp-1.dll",
                           "/usr/lib/gcc/i686-w64-mingw32/12-posix/libquadmath-0.dll",
                           "/usr/lib/gcc/i686-w64-mingw32/12-posix/libgfortran-5.dll",
                           "/usr/i686-w64-mingw32/lib/libwinpthread-1.dll",
                           "/usr/i686-w64-mingw32/lib/zlib1.dll"}) {
    paths.push_back(path);
  }
  return paths;
}

// Prints counts and the refusal rate, using 0.0 when nothing was compared to avoid dividing by
// zero.
void Report(const char* what, const Tally& t) {
  std::printf("%s: %llu instructions compared, %llu refused (%.3f%%), %llu disagreements\n", what,
              static_cast<unsigned long long>(t.compared), static_cast<unsigned long long>(t.refused),
              t.compared ? 100.0 * t.refused / t.compared : 0.0,
              static_cast<unsigned long long>(t.disagreements));
}

TEST(DecoderReference, AgreesOnRealBinaries) {
  Reference reference;
  Tally linear, fromExports;
  int binaries = 0;
  for (const std::string& path : ReferenceBinaries()) {
    PeImage image(path);
    if (!image.valid()) continue;
    ++binaries;
    // Linear sweep: every section marked executable, resynchronising on the reference's view.
    for (const PeImage::Section& s : image.sections()) {
      if (!s.executable) continue;
      const uint8_t* code = image.data() + s.fileOffset;
      const size_t size = s.rawSize < s.virtualSize ? s.rawSize : s.virtualSize;
      // Advancing by the reference's length keeps both decoders on the same instruction starts;
      // where the reference cannot decode, one byte is skipped.
      for (size_t pos = 0; pos < size;) {
        ZydisDecodedInstruction insn;
        const int step = reference.Compare(code + pos, size - pos, &linear, &insn);
        pos += step ? step : 1;
      }
    }
    // From every export, straight-line code until the first ret or jmp (at most 64 instructions):
    // this is what hooking actually reads.
    for (uint32_t rva : image.exportRvas()) {
      size_t available = 0;
      const PeImage::Section* s = image.Find(rva, &available);
      if (s == nullptr || !s->executable) continue;
      const uint8_t* code = image.data() + s->fileOffset + (rva - s->rva);
      // pos is bounded by the bytes left in the export's section, n by the 64-instruction cap.
      for (int n = 0, pos = 0; n < 64 && static_cast<size_t>(pos) < available; ++n) {
        ZydisDecodedInstruction insn;
        const int step = reference.Compare(code + pos, available - pos, &fromExports, &insn);
        // The ret or jump is itself compared before stopping; a position the reference cannot
        // decode also ends the walk.
        if (step == 0 || insn.meta.category == ZYDIS_CATEGORY_RET ||
            insn.meta.category == ZYDIS_CATEGORY_UNCOND_BR) {
          break;
        }
        pos += step;
      }
    }
  }
  std::printf("%d binaries\n", binaries);
  Report("linear sweep", linear);
  Report("from exports", fromExports);
  // At least 20 of the 27 listed binaries must parse; the last check keeps refusals from exports
  // under one percent, so 10000 compared positions tolerate at most 99 refused.
  EXPECT_GE(binaries, 20);
  EXPECT_EQ(linear.disagreements, 0u) << linear.examples;
  EXPECT_EQ(fromExports.disagreements, 0u) << fromExports.examples;
  // The decoder must know ordinary compiled code, not just refuse it safely.
  EXPECT_LT(fromExports.refused * 100, fromExports.compared);
}

// The fixed seed makes every run draw the same sequences.
TEST(DecoderReference, AgreesOnRandomBytes) {
  Reference reference;
  Tally tally;
  std::mt19937 random(20240601);
  // Random bytes mostly hit the one-byte map; lead with prefixes and escapes often enough that
  // the two- and three-byte maps, VEX and x87 are exercised as well.
  const uint8_t leads[] = {0x0F, 0x66, 0x67, 0xF2, 0xF3, 0xF0, 0xC4, 0xC5, 0xD9, 0xDF, 0x2E};
  const uint8_t escapes[] = {0x38, 0x3A};
  uint8_t bytes[16];
  // Ten million rounds, each comparing one position at the start of the buffer.
  for (int round = 0; round < 10000000; ++round) {
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    int at = 0;
    // Zero to three lead bytes overwrite the start of the random bytes.
    for (int lead = random() % 4; lead > 0; --lead) bytes[at++] = leads[random() % sizeof leads];
    // bytes[at - (at > 0)] is the last lead written, or bytes[0] when none was; a 0x0F there gets
    // a 0x38 or 0x3A escape half the time.
    if (bytes[at - (at > 0)] == 0x0F && random() % 2) bytes[at++] = escapes[random() % 2];
    // Every eighth round overwrites the leads again with a VEX-shaped start.
    if (round % 8 == 0) {  // VEX: mod = 11 behind C4/C5, a valid map, an AVX opcode
      const uint8_t vexOpcodes[] = {0x10, 0x28, 0x57, 0x58, 0x6F, 0x70, 0x77, 0x7F, 0xC6, 0xEF, 0x00, 0x0F};
      const uint8_t opcode = vexOpcodes[random() % sizeof vexOpcodes];
      // C5 form: ORing 0xC0 sets the top two bits of the next byte, and the opcode follows at
      // offset 2.
      if (random() % 2) {
        bytes[0] = 0xC5;
        bytes[1] |= 0xC0;
        bytes[2] = opcode;
      } else {
        bytes[0] = 0xC4;
        // C4 form: the low bits pick map 1 to 3, and the top three bits are set seven times in
        // eight, otherwise only the top two; the opcode sits at offset 3 after a random byte.
        bytes[1] = static_cast<uint8_t>((random() % 8 ? 0xE0 : 0xC0) | (1 + random() % 3));
        bytes[3] = opcode;
      }
    }
    ZydisDecodedInstruction insn;
    // Fifteen of the sixteen bytes are offered, the longest x86 instruction; the returned length
    // is not needed here.
    reference.Compare(bytes, 15, &tally, &insn);
  }
  Report("random bytes", tally);
  // Refusals are only reported here, never failed on.
  EXPECT_EQ(tally.disagreements, 0u) << tally.examples;
}

}  // namespace
