// The memory walk on this process's own memory (the program is named ac3lhd_32.exe) and on
// helper processes started for it. The bytes searched for are generated into their place at
// run time and exist nowhere else: a copy on the stack or in a constant would be a second,
// earlier match.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scanner/signature_scanner.h"
#include "scanner_test_memory.h"

namespace {

using namespace SignatureScanner;

// The address of the occurrence-th match in [start, end) of this process, or 0.
uintptr_t Scan(const std::string& text, unsigned occurrence, uintptr_t start, uintptr_t end) {
  uintptr_t address = 0xDEADBEEF;
  const bool found = ScanMemory(GetCurrentProcess(), text.c_str(), occurrence, start, end, &address);
  EXPECT_EQ(found, address != 0) << text;
  return address;
}

TEST(ScannerMemory, FindsMatchesAcrossPageBoundariesCountingEachOnce) {
  Pages pages(3);
  ASSERT_NE(pages.base(), nullptr);
  struct Case {
    const char* what;
    size_t offset;
    size_t length;
  };
  const Case cases[] = {
      {"within a page", 100, 16},
      {"crossing a page boundary", kPage - 7, 16},
      {"last byte before a boundary", kPage - 16, 16},
      {"first byte after a boundary", kPage, 16},
      {"ending at the end of the range", 3 * kPage - 16, 16},
      {"one byte, no seam", kPage - 1, 1},
      // Longer than a page: two seams see it, it still counts once.
      {"crossing two boundaries", 4000, 4400},
  };
  uint32_t seed = 1;
  for (const Case& c : cases) {
    memset(pages.base(), 0x11, 3 * kPage);
    const ByteRun run(++seed, c.length);
    run.WriteTo(pages.base() + c.offset);
    EXPECT_EQ(Scan(run.Text(), 1, pages.address(), pages.end()), pages.address(c.offset)) << c.what;
    EXPECT_EQ(Scan(run.Text(), 2, pages.address(), pages.end()), 0u) << c.what;
  }
}

TEST(ScannerMemory, CountsOverlappingOccurrencesInAddressOrder) {
  Pages pages(2);
  ASSERT_NE(pages.base(), nullptr);
  struct Case {
    const char* text;
    size_t runOffset;
    std::vector<size_t> expected;
  };
  // Three AA in a row; the second case puts the run across a page boundary, where the first
  // match is seen by the seam and the second by the page.
  const Case cases[] = {
      {"AA AA", 100, {100, 101}},
      {"AA AA", kPage - 1, {kPage - 1, kPage}},
      {"AA", kPage - 1, {kPage - 1, kPage, kPage + 1}},
      {"AA ?? AA", kPage - 2, {kPage - 2}},
      {"AA ??", kPage - 1, {kPage - 1, kPage, kPage + 1}},
  };
  for (const Case& c : cases) {
    memset(pages.base(), 0x11, 2 * kPage);
    memset(pages.base() + c.runOffset, 0xAA, 3);
    for (unsigned i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(Scan(c.text, i + 1, pages.address(), pages.end()), pages.address(c.expected[i]))
          << c.text << " at " << c.runOffset << " occurrence " << i + 1;
    }
    EXPECT_EQ(Scan(c.text, c.expected.size() + 1, pages.address(), pages.end()), 0u) << c.text;
  }
}

TEST(ScannerMemory, FindsMatchesAcrossTheSeamOfTwoAllocations) {
  // Two allocations side by side are two regions, whatever their protection.
  uint8_t* first = nullptr;
  uint8_t* second = nullptr;
  for (int attempt = 0; attempt < 8 && second == nullptr; ++attempt) {
    void* probe = VirtualAlloc(nullptr, 2 * kAllocationGranularity, MEM_RESERVE, PAGE_NOACCESS);
    ASSERT_NE(probe, nullptr);
    VirtualFree(probe, 0, MEM_RELEASE);
    first = static_cast<uint8_t*>(
        VirtualAlloc(probe, kAllocationGranularity, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (first == nullptr) continue;
    second = static_cast<uint8_t*>(VirtualAlloc(first + kAllocationGranularity, kAllocationGranularity,
                                                MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (second == nullptr) VirtualFree(first, 0, MEM_RELEASE);
  }
  ASSERT_NE(second, nullptr);
  MEMORY_BASIC_INFORMATION info;
  ASSERT_NE(VirtualQuery(second, &info, sizeof(info)), 0u);
  ASSERT_EQ(info.AllocationBase, second);

  const ByteRun run(77, 16);
  run.WriteTo(second - 5);
  DWORD oldProtect = 0;
  ASSERT_TRUE(VirtualProtect(second, kAllocationGranularity, PAGE_READONLY, &oldProtect));
  const uintptr_t begin = reinterpret_cast<uintptr_t>(first);
  const uintptr_t end = reinterpret_cast<uintptr_t>(second) + kAllocationGranularity;
  EXPECT_EQ(Scan(run.Text(), 1, begin, end), reinterpret_cast<uintptr_t>(second - 5));
  EXPECT_EQ(Scan(run.Text(), 2, begin, end), 0u);
  VirtualFree(first, 0, MEM_RELEASE);
  VirtualFree(second, 0, MEM_RELEASE);
}

TEST(ScannerMemory, SkipsNoAccessAndGuardPagesWithoutTouchingThem) {
  // Pages: 0 read-write, 1 no-access, 2 guard, 3 read-write; each of 1-3 holds the run. No read
  // may touch the guard page, not even to join page 3 to what lies before it.
  Pages pages(4);
  ASSERT_NE(pages.base(), nullptr);
  const ByteRun run(99, 16);
  for (size_t page = 1; page < 4; ++page) run.WriteTo(pages.base() + page * kPage + 40);
  // The run's first half ends page 0 and its second half begins page 3: with the pages between
  // skipped, the two halves are not adjacent memory and must not be joined into a match.
  run.WriteTo(pages.base() + kPage - 8);
  memcpy(pages.base() + 3 * kPage, pages.base() + kPage, 8);
  memset(pages.base() + kPage, 0x11, 8);
  DWORD oldProtect = 0;
  ASSERT_TRUE(VirtualProtect(pages.base() + kPage, kPage, PAGE_NOACCESS, &oldProtect));
  ASSERT_TRUE(VirtualProtect(pages.base() + 2 * kPage, kPage, PAGE_READWRITE | PAGE_GUARD, &oldProtect));
  EXPECT_EQ(Scan(run.Text(), 1, pages.address(), pages.end()), pages.address(3 * kPage + 40));
  EXPECT_EQ(Scan(run.Text(), 2, pages.address(), pages.end()), 0u);

  MEMORY_BASIC_INFORMATION info;
  ASSERT_NE(VirtualQuery(pages.base() + 2 * kPage, &info, sizeof(info)), 0u);
  EXPECT_NE(info.Protect & PAGE_GUARD, 0u) << "the guard page was touched";
  ASSERT_TRUE(VirtualProtect(pages.base() + kPage, 2 * kPage, PAGE_READWRITE, &oldProtect));
}

TEST(ScannerMemory, ReportsOnlyMatchesWhollyInsideTheRange) {
  Pages pages(2);
  ASSERT_NE(pages.base(), nullptr);
  const ByteRun run(5, 16);
  // Copies crossing an unaligned start, inside, and crossing an unaligned end.
  const size_t start = 100;
  const size_t end = kPage + 300;
  run.WriteTo(pages.base() + start - 4);
  run.WriteTo(pages.base() + 2000);
  run.WriteTo(pages.base() + end - 10);
  const std::string text = run.Text();
  EXPECT_EQ(Scan(text, 1, pages.address(start), pages.address(end)), pages.address(2000));
  EXPECT_EQ(Scan(text, 2, pages.address(start), pages.address(end)), 0u);
  // A start in the middle of a page that ends the region: the walk moves on to the next region.
  EXPECT_EQ(Scan(text, 2, pages.address(kPage - 20), pages.end()), 0u);
  EXPECT_EQ(Scan(text, 1, pages.address(kPage - 20), pages.end()), pages.address(end - 10));
  // Page-aligned start just after a copy's first byte: that copy is not ours to report.
  run.WriteTo(pages.base() + kPage - 1);
  EXPECT_EQ(Scan(text, 1, pages.address(kPage), pages.end()), pages.address(end - 10));
}

TEST(ScannerMemory, RefusesBadRequestsWithAddressZero) {
  Pages pages(1);
  ASSERT_NE(pages.base(), nullptr);
  const ByteRun run(11, 8);
  run.WriteTo(pages.base() + 8);
  const std::string text = run.Text();
  const uintptr_t start = pages.address();
  const uintptr_t end = pages.end();
  ASSERT_EQ(Scan(text, 1, start, end), pages.address(8));
  EXPECT_EQ(Scan(text + " GG", 1, start, end), 0u);
  EXPECT_EQ(Scan("", 1, start, end), 0u);
  EXPECT_EQ(Scan("   ", 1, start, end), 0u);
  EXPECT_EQ(Scan(text, 0, start, end), 0u);
  EXPECT_EQ(Scan(text, 1, end, start), 0u);
  EXPECT_EQ(Scan(text, 1, start, start), 0u);
  EXPECT_FALSE(ScanMemory(GetCurrentProcess(), text.c_str(), 1, start, end, nullptr));
  EXPECT_FALSE(ScanMemory(GetCurrentProcess(), nullptr, 1, start, end, nullptr));
}

TEST(ScannerMemory, FindsTheGameModuleByNameInAnyCase) {
  EXPECT_EQ(FindGameModule(GetCurrentProcess()), GetModuleHandleW(nullptr));
  EXPECT_TRUE(IsGameModuleName(L"ac3lhd_32.exe"));
  EXPECT_TRUE(IsGameModuleName(L"AC3LHD_32.EXE"));
  EXPECT_TRUE(IsGameModuleName(L"Ac3LhD_32.ExE"));
  EXPECT_FALSE(IsGameModuleName(L"ac3lhd_32.exe.bak"));
  EXPECT_FALSE(IsGameModuleName(L"ac3lhd_32"));
  EXPECT_FALSE(IsGameModuleName(L""));
  EXPECT_FALSE(IsGameModuleName(nullptr));
}

uintptr_t ImageEnd(HMODULE module) {
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const uint8_t*>(module) + dos->e_lfanew);
  return reinterpret_cast<uintptr_t>(module) + nt->OptionalHeader.SizeOfImage;
}

TEST(ScannerMemory, FindSignatureReachesMemoryAboveTheModule) {
  Pages pages(1, MEM_TOP_DOWN);
  ASSERT_NE(pages.base(), nullptr);
  ASSERT_GT(pages.address(), ImageEnd(GetModuleHandleW(nullptr)));
  const ByteRun run(1234, 16);
  run.WriteTo(pages.base() + 3000);
  uintptr_t address = 0;
  EXPECT_TRUE(FindSignature(nullptr, run.Text().c_str(), &address));
  EXPECT_EQ(address, pages.address(3000));
  EXPECT_TRUE(FindSignature(GetCurrentProcess(), run.Text().c_str(), &address));
  EXPECT_EQ(address, pages.address(3000));
}

TEST(ScannerMemory, FindSignatureFindsTheGameSignatures) {
  const char* signatures[] = {
      "55 8B EC 33 D2 83 EC 30 39 51 04 75 08 32 C0 8B",
      "55 8B EC 8B 45 08 85 C0 75 09 B8 FF FF 00 00 5D",
      "55 8B EC 8B 41 10 53 56 57 33 FF 85 C0 75 04 33",
  };
  Pages pages(1, MEM_TOP_DOWN);
  ASSERT_NE(pages.base(), nullptr);
  for (size_t i = 0; i < 3; ++i) {
    const Pattern pattern = ParsePattern(signatures[i]);
    ASSERT_EQ(pattern.size(), 16u);
    uint8_t* place = pages.base() + 1000 * (i + 1);
    for (size_t j = 0; j < pattern.size(); ++j) place[j] = static_cast<uint8_t>(pattern[j]);
    EXPECT_EQ(Scan(signatures[i], 1, pages.address(), pages.end()), reinterpret_cast<uintptr_t>(place));
    // Real code elsewhere may hold the same bytes first; whatever is found must be them.
    uintptr_t address = 0;
    ASSERT_TRUE(FindSignature(nullptr, signatures[i], &address)) << signatures[i];
    EXPECT_LE(address, reinterpret_cast<uintptr_t>(place));
    EXPECT_TRUE(PatternMatchesAt(pattern, reinterpret_cast<const uint8_t*>(address))) << signatures[i];
  }
}

// Start-up looks for its three signatures in one walk; each must get what a walk of its own gives,
// whatever the others are: shorter, longer than a page, invalid, repeated or absent.
TEST(ScannerMemory, OneWalkForSeveralSignaturesGivesEachWhatItsOwnWalkGives) {
  Pages pages(5, MEM_TOP_DOWN);
  ASSERT_NE(pages.base(), nullptr);
  const ByteRun inPage(501, 16);
  const ByteRun acrossAPage(502, 16);
  const ByteRun longerThanAPage(503, 5000);
  const ByteRun absent(504, 16);
  inPage.WriteTo(pages.base() + 3000);
  acrossAPage.WriteTo(pages.base() + kPage - 5);
  longerThanAPage.WriteTo(pages.base() + 2 * kPage - 100);
  const std::string texts[] = {
      inPage.Text(), "GG", acrossAPage.Text(), longerThanAPage.Text(), absent.Text(), inPage.Text(),
      "55 8B EC 33 D2 83 EC 30 39 51 04 75 08 32 C0 8B", "55 8B EC 8B 45 08 85 C0 75 09 B8 FF FF 00 00 5D",
      "55 8B EC 8B 41 10 53 56 57 33 FF 85 C0 75 04 33"};
  constexpr size_t kCount = sizeof(texts) / sizeof(texts[0]);
  const char* patterns[kCount];
  for (size_t i = 0; i < kCount; ++i) patterns[i] = texts[i].c_str();
  // The game's signatures, in case no code of this image holds them earlier.
  for (size_t i = 6; i < kCount; ++i) {
    const Pattern pattern = ParsePattern(patterns[i]);
    uint8_t* place = pages.base() + 4 * kPage + 100 * i;
    for (size_t j = 0; j < pattern.size(); ++j) place[j] = static_cast<uint8_t>(pattern[j]);
  }

  uintptr_t together[kCount];
  const size_t found = FindSignatures(nullptr, patterns, kCount, together);
  size_t foundAlone = 0;
  for (size_t i = 0; i < kCount; ++i) {
    uintptr_t alone = 1;
    if (FindSignature(nullptr, patterns[i], &alone)) ++foundAlone;
    EXPECT_EQ(together[i], alone) << "pattern " << i;
  }
  EXPECT_EQ(found, foundAlone);
  EXPECT_EQ(together[0], pages.address(3000));
  EXPECT_EQ(together[1], 0u);
  EXPECT_EQ(together[2], pages.address(kPage - 5));
  EXPECT_EQ(together[3], pages.address(2 * kPage - 100));
  EXPECT_EQ(together[4], 0u);
  for (size_t i = 6; i < kCount; ++i) {
    EXPECT_NE(together[i], 0u) << "pattern " << i;
    EXPECT_LE(together[i], pages.address(4 * kPage + 100 * i)) << "pattern " << i;
  }

  EXPECT_EQ(FindSignatures(nullptr, patterns, kCount, nullptr), 0u);
  together[0] = 1;
  EXPECT_EQ(FindSignatures(nullptr, nullptr, 1, together), 0u);
  EXPECT_EQ(together[0], 0u);
}

// Signatures that share bytes, as the game's share their prologue, are looked for in one pass
// over memory; each still gets what a walk of its own gives: behind a near miss, across a page
// seam, with a wildcard, longer than a page, and absent.
TEST(ScannerMemory, SignaturesSharingTheirPrologueGetWhatTheirOwnWalksGive) {
  Pages pages(6, MEM_TOP_DOWN);
  ASSERT_NE(pages.base(), nullptr);
  const uint8_t prologue[] = {0x55, 0x8B, 0xEC};
  const auto plant = [&](size_t offset, const ByteRun& tail) {
    std::memcpy(pages.base() + offset, prologue, sizeof prologue);
    tail.WriteTo(pages.base() + offset + sizeof prologue + 1);
    pages.base()[offset + sizeof prologue] = 0x33;
  };
  const ByteRun first(601, 12), acrossAPage(602, 12), wildcard(603, 12), longerThanAPage(604, 5000), absent(605, 12);
  plant(20, first);
  pages.base()[20 + 4 + 11] ^= 0xFF;  // a near miss: everything but the last byte
  plant(100, first);
  plant(3 * kPage + 50, first);
  plant(kPage - 6, acrossAPage);
  plant(2 * kPage + 200, wildcard);
  pages.base()[2 * kPage + 203] = 0x99;  // where the wildcard stands
  plant(4 * kPage - 1000, longerThanAPage);
  const auto text = [](const ByteRun& tail) { return "55 8B EC 33 " + tail.Text(); };
  const std::string texts[] = {text(first), text(acrossAPage), "55 8B EC ?? " + wildcard.Text(), text(longerThanAPage),
                               text(absent)};
  constexpr size_t kCount = sizeof(texts) / sizeof(texts[0]);
  const char* patterns[kCount];
  for (size_t i = 0; i < kCount; ++i) patterns[i] = texts[i].c_str();

  uintptr_t together[kCount];
  EXPECT_EQ(FindSignatures(nullptr, patterns, kCount, together), kCount - 1);
  for (size_t i = 0; i < kCount; ++i) {
    uintptr_t alone = 1;
    FindSignature(nullptr, patterns[i], &alone);
    EXPECT_EQ(together[i], alone) << "pattern " << i;
  }
  EXPECT_EQ(together[0], pages.address(100));
  EXPECT_EQ(together[1], pages.address(kPage - 6));
  EXPECT_EQ(together[2], pages.address(2 * kPage + 200));
  EXPECT_EQ(together[3], pages.address(4 * kPage - 1000));
  EXPECT_EQ(together[4], 0u);
}

// Another process, started for the test and ended when it goes out of scope.
class IdleProcess {
 public:
  // relativePath: the program, relative to this test program's folder.
  explicit IdleProcess(const wchar_t* relativePath) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring command(path, length);
    command.resize(command.find_last_of(L'\\') + 1);
    command += relativePath;

    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE childIn = nullptr;
    HANDLE childOut = nullptr;
    if (!CreatePipe(&childIn, &toChild_, &inherit, 0) || !CreatePipe(&fromChild_, &childOut, &inherit, 0)) return;
    SetHandleInformation(toChild_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(fromChild_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info = {};
    if (CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
      CloseHandle(info.hThread);
      process_ = info.hProcess;
    }
    CloseHandle(childIn);
    CloseHandle(childOut);
    // The child writes one byte once its own code runs, so its modules are all loaded.
    char ready = 0;
    DWORD read = 0;
    if (process_ != nullptr && !(ReadFile(fromChild_, &ready, 1, &read, nullptr) && read == 1)) {
      TerminateProcess(process_, 1);
      CloseHandle(process_);
      process_ = nullptr;
    }
  }
  ~IdleProcess() {
    if (toChild_ != nullptr) CloseHandle(toChild_);
    if (fromChild_ != nullptr) CloseHandle(fromChild_);
    if (process_ != nullptr) {
      if (WaitForSingleObject(process_, 30000) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
      CloseHandle(process_);
    }
  }
  IdleProcess(const IdleProcess&) = delete;
  IdleProcess& operator=(const IdleProcess&) = delete;

  HANDLE handle() const { return process_; }

 private:
  HANDLE process_ = nullptr;
  HANDLE toChild_ = nullptr;
  HANDLE fromChild_ = nullptr;
};

// Plants the run in a fresh page high in the child's memory; returns its address there, or 0.
uintptr_t PlantInChild(HANDLE child, const ByteRun& run) {
  void* remote =
      VirtualAllocEx(child, nullptr, kPage, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE);
  uint8_t* local = static_cast<uint8_t*>(VirtualAlloc(nullptr, kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  SIZE_T written = 0;
  bool planted = false;
  if (remote != nullptr && local != nullptr) {
    run.WriteTo(local);
    planted = WriteProcessMemory(child, static_cast<uint8_t*>(remote) + 64, local, run.length(), &written) &&
              written == run.length();
  }
  if (local != nullptr) VirtualFree(local, 0, MEM_RELEASE);
  return planted ? reinterpret_cast<uintptr_t>(remote) + 64 : 0;
}

TEST(ScannerMemory, FindSignatureNeedsTheGameModuleInTheSearchedProcess) {
  IdleProcess child(L"other_process.exe");
  ASSERT_NE(child.handle(), nullptr);
  const ByteRun run(4321, 16);
  const uintptr_t planted = PlantInChild(child.handle(), run);
  ASSERT_NE(planted, 0u);

  // The child's memory is readable from here and holds the bytes...
  uintptr_t address = 0;
  EXPECT_TRUE(ScanMemory(child.handle(), run.Text().c_str(), 1, kAllocationGranularity, 0x7FFFFFFF, &address));
  EXPECT_EQ(address, planted);
  // ...but it is not the game, so there is nothing to search from.
  EXPECT_EQ(FindGameModule(child.handle()), nullptr);
  address = 1;
  EXPECT_FALSE(FindSignature(child.handle(), run.Text().c_str(), &address));
  EXPECT_EQ(address, 0u);
}

TEST(ScannerMemory, FindsTheGameModuleListedInCapitalsInAnotherProcess) {
  IdleProcess child(L"capitals\\AC3LHD_32.EXE");
  ASSERT_NE(child.handle(), nullptr);
  const HMODULE module = FindGameModule(child.handle());
  ASSERT_NE(module, nullptr);
  wchar_t name[MAX_PATH] = {};
  ASSERT_NE(GetModuleBaseNameW(child.handle(), module, name, MAX_PATH), 0u);
  EXPECT_STREQ(name, L"AC3LHD_32.EXE") << "the case this test is about did not come through";

  const ByteRun run(8765, 16);
  const uintptr_t planted = PlantInChild(child.handle(), run);
  ASSERT_GT(planted, reinterpret_cast<uintptr_t>(module));
  uintptr_t address = 0;
  EXPECT_TRUE(FindSignature(child.handle(), run.Text().c_str(), &address));
  EXPECT_EQ(address, planted);
}

}  // namespace
