// Which reads the memory walk makes, and what it does when one fails.
//
// Wine's ReadProcessMemory reads pages that Windows refuses to read: no-access, guard, decommitted
// and even released pages all come back as bytes (measured: a read across any of them succeeds,
// and a guard page keeps its guard). So a walk that touched such a page would pass every test
// here unnoticed, and the fallback for a failed read would never run. This program therefore
// detours the process's real ReadProcessMemory with a handler that runs it and then applies the
// rule Windows applies: a read touching a page that is not committed, or is no-access or guarded,
// fails with ERROR_PARTIAL_COPY. The handler also logs every read, so the tests can say which
// pages the walk touched. A second detour on VirtualQueryEx lets a test change memory at the one
// moment that matters: after the walk queried a region and before it reads it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/memory_region.h"
#include "hooking/hook_table.h"
#include "hooking/run_handler.h"
#include "scanner/signature_scanner.h"
#include "scanner_test_memory.h"

namespace {

using namespace SignatureScanner;

struct Read {
  uintptr_t begin;
  uintptr_t end;
  bool succeeded;
};

// Reads made from this thread while a ReadLog is alive.
std::vector<Read>* g_readLog = nullptr;

// After the next query of an address in [begin, end), the page at `vanish` becomes no-access.
struct PendingVanish {
  uintptr_t begin = 0;
  uintptr_t end = 0;
  uintptr_t vanish = 0;
  bool armed = false;
} g_pendingVanish;

void __stdcall ReadProcessMemoryHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    const uintptr_t begin = context->args[1];
    const uintptr_t end = begin + context->args[3];
    auto* bytesRead = reinterpret_cast<SIZE_T*>(context->args[4]);
    // Only reads of this process are judged; the scanner reads its own process in these tests.
    const bool ownProcess = GetProcessId(reinterpret_cast<HANDLE>(context->args[0])) == GetCurrentProcessId();
    // Windows refuses a read that touches a page not committed, no-access or guarded.
    const uintptr_t refused =
        ownProcess ? begin + ReadableBytesAt(reinterpret_cast<const void*>(begin), end - begin) : end;
    callOriginal();
    if (refused < end) {
      context->eax = FALSE;
      if (bytesRead != nullptr) *bytesRead = refused - begin;
      SetLastError(ERROR_PARTIAL_COPY);
    }
    if (g_readLog != nullptr) g_readLog->push_back({begin, end, context->eax != FALSE});
  });
}

void __stdcall VirtualQueryExHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    callOriginal();
    const uintptr_t address = context->args[1];
    if (g_pendingVanish.armed && address >= g_pendingVanish.begin && address < g_pendingVanish.end) {
      g_pendingVanish.armed = false;
      DWORD old = 0;
      VirtualProtect(reinterpret_cast<void*>(g_pendingVanish.vanish), kPage, PAGE_NOACCESS, &old);
    }
  });
}

class ScannerReads : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    void* read = reinterpret_cast<void*>(GetProcAddress(kernel, "ReadProcessMemory"));
    void* query = reinterpret_cast<void*>(GetProcAddress(kernel, "VirtualQueryEx"));
    static HookRegistry registry;
    hooked_ = HookTarget(registry, read, ReadProcessMemoryHandler, 5) == HookStatus::kInstalled &&
              HookTarget(registry, query, VirtualQueryExHandler, 4) == HookStatus::kInstalled;
  }
  void SetUp() override {
    ASSERT_TRUE(hooked_);
    g_readLog = &reads_;
  }
  void TearDown() override { g_readLog = nullptr; }

  // The reads the last walk made.
  std::vector<Read> TakeReads() {
    std::vector<Read> reads;
    reads.swap(reads_);
    return reads;
  }

  static bool hooked_;
  std::vector<Read> reads_;
};

bool ScannerReads::hooked_ = false;

uintptr_t Scan(const std::string& text, unsigned occurrence, uintptr_t start, uintptr_t end) {
  uintptr_t address = 0xDEADBEEF;
  const bool found = ScanMemory(GetCurrentProcess(), text.c_str(), occurrence, start, end, &address);
  EXPECT_EQ(found, address != 0);
  return address;
}

uintptr_t ScanPageByPage(const std::string& text, unsigned occurrence, uintptr_t start, uintptr_t end) {
  uintptr_t address = 0xDEADBEEF;
  const bool found = ScanMemoryPageByPage(GetCurrentProcess(), text.c_str(), occurrence, start, end, &address);
  EXPECT_EQ(found, address != 0);
  return address;
}

bool Overlaps(uintptr_t begin, uintptr_t end, uintptr_t otherBegin, uintptr_t otherEnd) {
  return begin < otherEnd && otherBegin < end;
}

// A region of three large pieces whose middle piece loses a page after the walk queried the
// region: the large read of that piece fails, the piece is read page by page, and every match
// that does not touch the lost page is still found, in order.
TEST_F(ScannerReads, APageLostAfterTheQueryIsSkippedAndTheRestOfItsPieceStillRead) {
  constexpr uintptr_t kPiece = 1u << 20;
  Pages pages(3 * kPiece / kPage);
  ASSERT_NE(pages.base(), nullptr);
  const uintptr_t lost = pages.address(kPiece + kPiece / 2);
  const ByteRun run(31, 16);
  struct Plant {
    uintptr_t address;
    bool found;
  };
  const Plant plants[] = {
      {pages.address(100), true},
      {pages.address(kPiece - 5), true},  // across the first pieces' boundary
      {lost - kPage - 3, true},           // across a page boundary inside the failed piece
      {lost - 16, true},                  // ends where the lost page begins
      {lost + 100, false},
      {lost + kPage - 4, false},          // runs out of the lost page
      {lost + kPage + 12, true},          // begins right after that one
      {lost + 2 * kPage - 6, true},
      {pages.address(2 * kPiece - 3), true},  // across the failed piece's end
      {pages.end() - 16, true},
  };
  std::vector<uintptr_t> expected;
  for (const Plant& plant : plants) {
    run.WriteTo(reinterpret_cast<uint8_t*>(plant.address));
    if (plant.found) expected.push_back(plant.address);
  }

  const auto scanWhileAPageVanishes = [&](unsigned occurrence) {
    DWORD old = 0;
    EXPECT_TRUE(VirtualProtect(reinterpret_cast<void*>(lost), kPage, PAGE_READWRITE, &old));
    g_pendingVanish = {pages.address(), pages.end(), lost, true};
    const uintptr_t address = Scan(run.Text(), occurrence, pages.address(), pages.end());
    EXPECT_FALSE(g_pendingVanish.armed) << "the walk never queried the region";
    return address;
  };
  for (unsigned i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(scanWhileAPageVanishes(i + 1), expected[i]) << "occurrence " << i + 1;
  }
  TakeReads();
  EXPECT_EQ(scanWhileAPageVanishes(static_cast<unsigned>(expected.size() + 1)), 0u);

  // The walk of the whole region: one large read per piece, the failed one included; single pages
  // and seams only inside the failed piece (a seam reaching just past either end of it).
  const std::vector<Read> reads = TakeReads();
  int large = 0;
  int failed = 0;
  for (const Read& read : reads) {
    EXPECT_GE(read.begin, pages.address());
    EXPECT_LE(read.end, pages.end());
    if (!read.succeeded) ++failed;
    if (read.end - read.begin > kPage) {
      ++large;
      continue;
    }
    EXPECT_GE(read.begin, pages.address(kPiece) - 15) << std::hex << read.begin;
    EXPECT_LE(read.end, pages.address(2 * kPiece) + 15) << std::hex << read.end;
  }
  EXPECT_EQ(large, 3);
  // The large read, the lost page, and the two seams that reach into it.
  EXPECT_EQ(failed, 4);
  DWORD old = 0;
  VirtualProtect(reinterpret_cast<void*>(lost), kPage, PAGE_READWRITE, &old);
}

// Regions of every kind inside one range: pieces, region seams, pages that must be skipped and
// an unaligned start and end. Every occurrence is where the page-by-page walk finds it, no read
// touches a skipped page or leaves the range, and the guard page keeps its guard.
TEST_F(ScannerReads, LargeReadsFindWhatPageReadsFindAndTouchNoSkippedPage) {
  constexpr size_t kPageCount = 640;  // 2.5 MiB: the last region spans a piece boundary
  Pages pages(kPageCount);
  ASSERT_NE(pages.base(), nullptr);
  const auto page = [&](size_t index) { return pages.address(index * kPage); };
  const ByteRun run(47, 16);
  const uintptr_t start = pages.address(100);
  const uintptr_t end = pages.end() - 50;
  const uintptr_t plants[] = {
      start - 5,                  // across the start: not in the range
      page(1) - 3,
      pages.address(1u << 20) - 7,
      page(300) - 5,              // into the no-access page
      page(301) + 10,             // in the read-only page
      page(302) - 4,              // into the guard page
      page(303),                  // right after the guard page
      page(304) - 8,              // into the decommitted page
      page(306) - 6,              // inside the execute-read region
      page(311) - 9,              // across the seam of two readable regions
      page(311) + (1u << 20) - 2, // across a piece boundary of the last region
      end - 8,                    // across the end: not in the range
  };
  for (uintptr_t plant : plants) run.WriteTo(reinterpret_cast<uint8_t*>(plant));
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(reinterpret_cast<void*>(page(300)), kPage, PAGE_NOACCESS, &old));
  ASSERT_TRUE(VirtualProtect(reinterpret_cast<void*>(page(301)), kPage, PAGE_READONLY, &old));
  ASSERT_TRUE(VirtualProtect(reinterpret_cast<void*>(page(302)), kPage, PAGE_READWRITE | PAGE_GUARD, &old));
  ASSERT_TRUE(VirtualFree(reinterpret_cast<void*>(page(304)), kPage, MEM_DECOMMIT));
  ASSERT_TRUE(VirtualProtect(reinterpret_cast<void*>(page(305)), 6 * kPage, PAGE_EXECUTE_READ, &old));
  const uintptr_t skipped[] = {page(300), page(302), page(304)};

  std::vector<uintptr_t> expected;
  for (uintptr_t plant : plants) {
    const bool inRange = plant >= start && plant + run.length() <= end;
    const bool touchesSkipped = std::any_of(std::begin(skipped), std::end(skipped), [&](uintptr_t s) {
      return Overlaps(plant, plant + run.length(), s, s + kPage);
    });
    if (inRange && !touchesSkipped) expected.push_back(plant);
  }
  ASSERT_EQ(expected.size(), 7u);

  for (unsigned i = 0; i <= expected.size(); ++i) {
    const uintptr_t want = i < expected.size() ? expected[i] : 0;
    EXPECT_EQ(ScanPageByPage(run.Text(), i + 1, start, end), want) << "page by page, occurrence " << i + 1;
    TakeReads();
    EXPECT_EQ(Scan(run.Text(), i + 1, start, end), want) << "occurrence " << i + 1;
    for (const Read& read : TakeReads()) {
      EXPECT_TRUE(read.succeeded) << std::hex << read.begin << "-" << read.end;
      EXPECT_GE(read.begin, start);
      EXPECT_LE(read.end, end);
      for (uintptr_t s : skipped) EXPECT_FALSE(Overlaps(read.begin, read.end, s, s + kPage)) << std::hex << read.begin;
    }
  }
  MEMORY_BASIC_INFORMATION info;
  ASSERT_NE(VirtualQuery(reinterpret_cast<void*>(page(302)), &info, sizeof(info)), 0u);
  EXPECT_NE(info.Protect & PAGE_GUARD, 0u);
  ASSERT_TRUE(VirtualProtect(reinterpret_cast<void*>(page(300)), 3 * kPage, PAGE_READWRITE, &old));
}

}  // namespace
