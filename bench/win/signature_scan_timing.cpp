// The signature scan over a 32 MiB game module: copied in place against large and page-by-page
// reads through ReadProcessMemory, in one run. The program is named after the game; the signatures sit near the end of a 32 MiB array in
// its image, filled at run time with real machine code (copies of the loaded system DLLs' code),
// so the search meets as many near misses as it would in a game.
//
// Printed, each the median of interleaved rounds:
//   - FindSignature of one signature: this process's memory copied in place (what the module
//     does), read through ReadProcessMemory a mebibyte at a time (the walk of another process, here
//     through a handle of this process's own), and page by page;
//   - the three start-up signatures: one FindSignatures walk in place and through
//     ReadProcessMemory, three FindSignature walks, and three page-by-page walks;
//   - what a walk of 32 MiB costs at least: the reads alone (1 MiB and 4 KiB per call), the copy
//     alone, and the search alone over memory already read.
// Not a test: run it under Wine (scripts/bench.sh --wine) and compare figures within one run only.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "scanner/signature_scanner.h"

namespace {

using namespace SignatureScanner;

constexpr size_t kBulkSize = 32u << 20;
// Zero-initialised, so it costs no file size but is part of the image.
uint8_t g_moduleBulk[kBulkSize];

const char* const kSignatures[] = {
    "55 8B EC 33 D2 83 EC 30 39 51 04 75 08 32 C0 8B",
    "55 8B EC 8B 45 08 85 C0 75 09 B8 FF FF 00 00 5D",
    "55 8B EC 8B 41 10 53 56 57 33 FF 85 C0 75 04 33",
};
constexpr size_t kSignatureCount = sizeof(kSignatures) / sizeof(kSignatures[0]);

// The code sections of the loaded system DLLs, repeated until the array is full.
void FillWithSystemCode() {
  std::vector<std::pair<const uint8_t*, size_t>> sections;
  for (const wchar_t* name : {L"ntdll.dll", L"kernelbase.dll", L"kernel32.dll", L"msvcrt.dll", L"user32.dll", L"gdi32.dll"}) {
    HMODULE module = LoadLibraryW(name);
    if (module == nullptr) continue;
    const auto* base = reinterpret_cast<const uint8_t*>(module);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (unsigned i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
      if (section->Characteristics & IMAGE_SCN_MEM_EXECUTE) {
        sections.emplace_back(base + section->VirtualAddress, std::min(section->Misc.VirtualSize, section->SizeOfRawData));
      }
    }
  }
  size_t filled = 0;
  while (!sections.empty() && filled < kBulkSize) {
    for (const auto& section : sections) {
      const size_t length = std::min(section.second, kBulkSize - filled);
      std::memcpy(g_moduleBulk + filled, section.first, length);
      filled += length;
    }
  }
}

// Each signature's bytes, written from its text near the end of the array, so that no earlier copy
// exists in the image. Returns where they went.
std::vector<uintptr_t> PlantSignatures() {
  std::vector<uintptr_t> places;
  for (size_t i = 0; i < kSignatureCount; ++i) {
    const Pattern pattern = ParsePattern(kSignatures[i]);
    uint8_t* place = g_moduleBulk + kBulkSize - 3 * 4096 + 1000 * i + 123;
    for (size_t j = 0; j < pattern.size(); ++j) place[j] = static_cast<uint8_t>(pattern[j]);
    places.push_back(reinterpret_cast<uintptr_t>(place));
  }
  return places;
}

double Milliseconds(const std::function<void()>& step) {
  LARGE_INTEGER frequency, from, to;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&from);
  step();
  QueryPerformanceCounter(&to);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Contender {
  const char* name;
  std::function<bool()> run;  // false: a wrong result
  std::vector<double> times;
  double Median() {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  }
};

}  // namespace

int main() {
  FillWithSystemCode();
  const std::vector<uintptr_t> places = PlantSignatures();
  const HANDLE process = GetCurrentProcess();
  const uintptr_t base = reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
  std::printf("game module: signatures %.1f MiB above its base\n", static_cast<double>(places[0] - base) / (1 << 20));

  // This process through a handle of its own: walked as another process is, through ReadProcessMemory.
  const HANDLE byHandle = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, GetCurrentProcessId());
  const auto inPlace = [&] {
    uintptr_t address = 0;
    return FindSignature(process, kSignatures[0], &address) && address == places[0];
  };
  const auto large = [&] {
    uintptr_t address = 0;
    return FindSignature(byHandle, kSignatures[0], &address) && address == places[0];
  };
  const auto pages = [&] {
    uintptr_t address = 0;
    const uintptr_t module = reinterpret_cast<uintptr_t>(FindGameModule(process));
    return ScanMemoryPageByPage(process, kSignatures[0], 1, module, 0x7FFFFFFF, &address) && address == places[0];
  };
  const auto allInOneWalk = [&](HANDLE walked) {
    return [&, walked] {
      uintptr_t addresses[kSignatureCount];
      return FindSignatures(walked, kSignatures, kSignatureCount, addresses) == kSignatureCount &&
             std::equal(places.begin(), places.end(), addresses);
    };
  };
  const auto threeWalks = [&] {
    bool right = true;
    for (size_t i = 0; i < kSignatureCount; ++i) {
      uintptr_t address = 0;
      right = FindSignature(process, kSignatures[i], &address) && address == places[i] && right;
    }
    return right;
  };
  const auto threePageWalks = [&] {
    bool right = true;
    const uintptr_t module = reinterpret_cast<uintptr_t>(FindGameModule(process));
    for (size_t i = 0; i < kSignatureCount; ++i) {
      uintptr_t address = 0;
      right = ScanMemoryPageByPage(process, kSignatures[i], 1, module, 0x7FFFFFFF, &address) && address == places[i] && right;
    }
    return right;
  };
  // The floor under any walk: the same bytes only read, or only searched.
  std::vector<uint8_t> buffer(1u << 20);
  const auto readOnly = [&](size_t piece) {
    return [&, piece] {
      bool read = true;
      for (size_t offset = 0; offset < kBulkSize; offset += piece) {
        SIZE_T got = 0;
        read = ReadProcessMemory(process, g_moduleBulk + offset, buffer.data(), piece, &got) && got == piece && read;
      }
      return read;
    };
  };
  const auto copyOnly = [&] {
    for (size_t offset = 0; offset < kBulkSize; offset += buffer.size()) {
      std::memcpy(buffer.data(), g_moduleBulk + offset, buffer.size());
    }
    return buffer[0] == g_moduleBulk[kBulkSize - buffer.size()];
  };
  const Pattern pattern = ParsePattern(kSignatures[0]);
  const auto shifts = BuildShiftTable(pattern);
  const auto searchOnly = [&] {
    int offset = 0;
    return MatchPattern(pattern, g_moduleBulk, static_cast<int>(kBulkSize), shifts, &offset) &&
           reinterpret_cast<uintptr_t>(g_moduleBulk + offset) == places[0];
  };

  std::vector<Contender> contenders = {
      {"FindSignature, in place", inPlace, {}},
      {"FindSignature, 1 MiB reads", large, {}},
      {"FindSignature, page by page", pages, {}},
      {"3 signatures, one walk in place", allInOneWalk(process), {}},
      {"3 signatures, one walk of 1 MiB reads", allInOneWalk(byHandle), {}},
      {"3 signatures, 3 walks", threeWalks, {}},
      {"3 signatures, 3 page-by-page walks", threePageWalks, {}},
      {"32 MiB read alone, 1 MiB per call", readOnly(1u << 20), {}},
      {"32 MiB read alone, 4 KiB per call", readOnly(4096), {}},
      {"32 MiB copied alone, 1 MiB at a time", copyOnly, {}},
      {"32 MiB searched alone", searchOnly, {}},
  };
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    for (Contender& contender : contenders) {
      bool right = false;
      contender.times.push_back(Milliseconds([&] { right = contender.run(); }));
      if (!right) {
        std::printf("%s: WRONG RESULT\n", contender.name);
        return 1;
      }
    }
  }
  std::printf("medians of %d interleaved rounds (Wine, emulated: compare within this run only)\n", kRounds);
  for (Contender& contender : contenders) std::printf("  %-38s %9.1f ms\n", contender.name, contender.Median());
  std::printf("FindSignature: in place %.1fx faster than 1 MiB reads; 1 MiB reads %.1fx faster than page by page\n",
              contenders[1].Median() / contenders[0].Median(), contenders[2].Median() / contenders[1].Median());
  std::printf("3 signatures: one walk in place %.1fx faster than one walk of 1 MiB reads, %.1fx faster than 3 walks, "
              "%.1fx faster than 3 page-by-page walks\n",
              contenders[4].Median() / contenders[3].Median(), contenders[5].Median() / contenders[3].Median(),
              contenders[6].Median() / contenders[3].Median());
  return 0;
}
