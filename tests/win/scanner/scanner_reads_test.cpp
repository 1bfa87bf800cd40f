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
//
// The walk copies this process's memory in place (named by GetCurrentProcess()) and reads any
// other process through ReadProcessMemory; a handle of this process's own (ThisProcessByHandle)
// makes it read as it reads another process. In place, the log shows only the fallback: a piece
// whose copy faulted is read page by page through ReadProcessMemory. So an in-place walk that
// leaves the log empty touched no page it must not touch.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <string>
#include <thread>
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

// How a page stops being readable under the walk.
enum class Loss { kNoAccess, kGuard, kDecommit };

void LosePage(uintptr_t page, Loss loss) {
  DWORD old = 0;
  void* at = reinterpret_cast<void*>(page);
  switch (loss) {
    case Loss::kNoAccess:
      VirtualProtect(at, kPage, PAGE_NOACCESS, &old);
      break;
    case Loss::kGuard:
      VirtualProtect(at, kPage, PAGE_READWRITE | PAGE_GUARD, &old);
      break;
    case Loss::kDecommit:
      VirtualFree(at, kPage, MEM_DECOMMIT);
      break;
  }
}

// Committed and read-write again (a decommitted page comes back zero-filled).
bool RestorePage(uintptr_t page) {
  DWORD old = 0;
  void* at = reinterpret_cast<void*>(page);
  return VirtualAlloc(at, kPage, MEM_COMMIT, PAGE_READWRITE) != nullptr &&
         VirtualProtect(at, kPage, PAGE_READWRITE, &old);
}

// After the next query of an address in [begin, end), the page at `vanish` is lost.
struct PendingVanish {
  uintptr_t begin = 0;
  uintptr_t end = 0;
  uintptr_t vanish = 0;
  Loss loss = Loss::kNoAccess;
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
      LosePage(g_pendingVanish.vanish, g_pendingVanish.loss);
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
    hooked_ = HookTarget(registry, read, ReadProcessMemoryHandler, 5) &&
              HookTarget(registry, query, VirtualQueryExHandler, 4);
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

// This process through a handle of its own: the walk reads it as it reads another process.
HANDLE ThisProcessByHandle() {
  static const HANDLE handle =
      OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, GetCurrentProcessId());
  return handle;
}

uintptr_t Scan(HANDLE process, const std::string& text, unsigned occurrence, uintptr_t start, uintptr_t end) {
  uintptr_t address = 0xDEADBEEF;
  const bool found = ScanMemory(process, text.c_str(), occurrence, start, end, &address);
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
// region (made no-access, guarded or decommitted by then): the large read of that piece fails,
// or its copy in place faults, and the piece is read page by page through ReadProcessMemory;
// every match that does not touch the lost page is still found, in order. A guard page keeps its
// guard.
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

  const struct {
    const char* what;
    HANDLE process;
    int largeReads;  // through ReadProcessMemory
  } readers[] = {
      {"read as another process", ThisProcessByHandle(), 3},
      {"copied in place", GetCurrentProcess(), 0},
  };
  const struct {
    const char* what;
    Loss loss;
  } losses[] = {{"no-access", Loss::kNoAccess}, {"guarded", Loss::kGuard}, {"decommitted", Loss::kDecommit}};
  for (const auto& reader : readers) {
    for (const auto& loss : losses) {
      const std::string what = std::string(reader.what) + ", lost page " + loss.what;
      const auto scanWhileAPageVanishes = [&](unsigned occurrence) {
        EXPECT_TRUE(RestorePage(lost));
        g_pendingVanish = {pages.address(), pages.end(), lost, loss.loss, true};
        const uintptr_t address = Scan(reader.process, run.Text(), occurrence, pages.address(), pages.end());
        EXPECT_FALSE(g_pendingVanish.armed) << "the walk never queried the region";
        return address;
      };
      for (unsigned i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(scanWhileAPageVanishes(i + 1), expected[i]) << what << ", occurrence " << i + 1;
      }
      TakeReads();
      EXPECT_EQ(scanWhileAPageVanishes(static_cast<unsigned>(expected.size() + 1)), 0u) << what;

      // The walk of the whole region: one large read per piece (none in place), the failed one
      // included; single pages and seams only inside the failed piece (a seam reaching just past
      // either end of it).
      const std::vector<Read> reads = TakeReads();
      int large = 0;
      int failed = 0;
      for (const Read& read : reads) {
        EXPECT_GE(read.begin, pages.address()) << what;
        EXPECT_LE(read.end, pages.end()) << what;
        if (!read.succeeded) ++failed;
        if (read.end - read.begin > kPage) {
          ++large;
          continue;
        }
        EXPECT_GE(read.begin, pages.address(kPiece) - 15) << what << std::hex << " " << read.begin;
        EXPECT_LE(read.end, pages.address(2 * kPiece) + 15) << what << std::hex << " " << read.end;
      }
      EXPECT_EQ(large, reader.largeReads) << what;
      // The lost page and the two seams that reach into it, and the failed large read.
      EXPECT_EQ(failed, 3 + (reader.largeReads > 0 ? 1 : 0)) << what;
      if (loss.loss == Loss::kGuard) {
        MEMORY_BASIC_INFORMATION info;
        ASSERT_NE(VirtualQuery(reinterpret_cast<void*>(lost), &info, sizeof(info)), 0u);
        EXPECT_NE(info.Protect & PAGE_GUARD, 0u) << what << ": the guard was taken";
      }
    }
  }
  RestorePage(lost);
}

// Another thread takes pages of a region away and gives them back all the time, while the walk
// copies the region in place: no-access, guarded and decommitted, before the walk's query or
// during its copy. The game never sees a fault, and every match clear of those pages is found, in
// order. The test runs until copies have faulted (the walk fell back to ReadProcessMemory).
TEST_F(ScannerReads, PagesChangingUnderTheInPlaceWalkNeverFaultTheProcess) {
  constexpr size_t kPageCount = 1024;  // four pieces
  Pages pages(kPageCount);
  ASSERT_NE(pages.base(), nullptr);
  const size_t changing[] = {100, 300, 520, 900};
  const ByteRun run(53, 16);
  const uintptr_t plants[] = {
      pages.address(10 * kPage + 7),
      pages.address(99 * kPage - 16),      // ends where a changing page begins
      pages.address(256 * kPage - 5),      // across a piece boundary
      pages.address(301 * kPage + 3),      // right after a changing page
      pages.address(700 * kPage - 9),      // across a page boundary
      pages.end() - 16,
  };
  for (uintptr_t plant : plants) run.WriteTo(reinterpret_cast<uint8_t*>(plant));

  std::atomic<bool> stop{false};
  std::thread changer([&] {
    for (unsigned i = 0; !stop; ++i) {
      const uintptr_t page = pages.address(changing[i % 4] * kPage);
      LosePage(page, static_cast<Loss>(i % 3));
      Sleep(0);
      RestorePage(page);
    }
  });

  int scans = 0;
  int fellBack = 0;
  int wrong = 0;
  const DWORD started = GetTickCount();
  while ((fellBack < 10 || scans < 100) && GetTickCount() - started < 30000) {
    const unsigned occurrence = scans % (std::size(plants) + 1) + 1;
    const uintptr_t want = occurrence <= std::size(plants) ? plants[occurrence - 1] : 0;
    if (Scan(GetCurrentProcess(), run.Text(), occurrence, pages.address(), pages.end()) != want) ++wrong;
    if (!TakeReads().empty()) ++fellBack;
    ++scans;
  }
  stop = true;
  changer.join();
  EXPECT_EQ(wrong, 0) << "of " << scans << " scans";
  EXPECT_GT(fellBack, 0) << "no copy faulted in " << scans << " scans: the guard was never tried";
  std::printf("%d scans, %d of them fell back after a fault\n", scans, fellBack);
  for (size_t page : changing) RestorePage(pages.address(page * kPage));
}

// Regions of every kind inside one range: pieces, region seams, pages that must be skipped and
// an unaligned start and end. Every occurrence is where the page-by-page walk finds it, read as
// another process or in place; no read touches a skipped page or leaves the range, and the guard
// page keeps its guard.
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
    EXPECT_EQ(Scan(ThisProcessByHandle(), run.Text(), i + 1, start, end), want) << "occurrence " << i + 1;
    for (const Read& read : TakeReads()) {
      EXPECT_TRUE(read.succeeded) << std::hex << read.begin << "-" << read.end;
      EXPECT_GE(read.begin, start);
      EXPECT_LE(read.end, end);
      for (uintptr_t s : skipped) EXPECT_FALSE(Overlaps(read.begin, read.end, s, s + kPage)) << std::hex << read.begin;
    }
    // In place: not one copy faulted, so none fell back to ReadProcessMemory.
    EXPECT_EQ(Scan(GetCurrentProcess(), run.Text(), i + 1, start, end), want) << "in place, occurrence " << i + 1;
    EXPECT_TRUE(TakeReads().empty()) << "in place, occurrence " << i + 1;
  }
  MEMORY_BASIC_INFORMATION info;
  ASSERT_NE(VirtualQuery(reinterpret_cast<void*>(page(302)), &info, sizeof(info)), 0u);
  EXPECT_NE(info.Protect & PAGE_GUARD, 0u);
  ASSERT_TRUE(VirtualProtect(reinterpret_cast<void*>(page(300)), 3 * kPage, PAGE_READWRITE, &old));
}

}  // namespace
