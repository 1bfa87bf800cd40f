// The per-thread counter read straight from the TEB: the same slot TlsGetValue reads (for one of
// the 64 inline slots and one of the expansion slots), independent per thread, zero on new
// threads, and the thread's last-error value left alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <thread>
#include <vector>

#include "base/thread_depth.h"

namespace {

// A counter whose slot lies among the first 64 and one whose slot lies beyond them.
struct Counters {
  std::unique_ptr<ThreadDepth> inlineSlot;
  std::unique_ptr<ThreadDepth> expansionSlot;
  DWORD inlineIndex = 0;
  DWORD expansionIndex = 0;
};

// The counter's slot: the index TlsAlloc gave it, found as the slot TlsGetValue sees change.
DWORD SlotOf(ThreadDepth& counter) {
  ThreadDepth::Scope inside(counter);
  for (DWORD index = 0; index < 1088; ++index) {
    if (reinterpret_cast<uintptr_t>(TlsGetValue(index)) == 1) {
      ThreadDepth::Scope twice(counter);
      if (reinterpret_cast<uintptr_t>(TlsGetValue(index)) == 2) return index;
    }
  }
  return TLS_OUT_OF_INDEXES;
}

Counters& Both() {
  static Counters counters = [] {
    Counters made;
    made.inlineSlot = std::make_unique<ThreadDepth>();
    // Take slots until one beyond the inline 64 comes up.
    std::vector<DWORD> taken;
    for (;;) {
      const DWORD index = TlsAlloc();
      if (index == TLS_OUT_OF_INDEXES) break;
      if (index >= 64) {
        TlsFree(index);
        break;
      }
      taken.push_back(index);
    }
    made.expansionSlot = std::make_unique<ThreadDepth>();
    for (DWORD index : taken) TlsFree(index);
    made.inlineIndex = SlotOf(*made.inlineSlot);
    made.expansionIndex = SlotOf(*made.expansionSlot);
    return made;
  }();
  return counters;
}

TEST(ThreadDepth, ReadsAndWritesTheSlotTlsGetValueSees) {
  Counters& counters = Both();
  ASSERT_TRUE(counters.inlineSlot->available() && counters.expansionSlot->available());
  EXPECT_LT(counters.inlineIndex, 64u);
  EXPECT_GE(counters.expansionIndex, 64u);
  EXPECT_NE(counters.expansionIndex, TLS_OUT_OF_INDEXES);
  for (ThreadDepth* counter : {counters.inlineSlot.get(), counters.expansionSlot.get()}) {
    EXPECT_EQ(counter->depth(), 0u);
    {
      ThreadDepth::Scope outer(*counter);
      ThreadDepth::Scope inner(*counter);
      EXPECT_EQ(counter->depth(), 2u);
      EXPECT_TRUE(counter->inside());
    }
    EXPECT_EQ(counter->depth(), 0u);
    EXPECT_FALSE(counter->inside());
  }
}

// Each thread counts for itself, and a new thread starts outside, whatever others are inside.
// The first store into an expansion slot on a new thread allocates the thread's slot array: the
// game's last-error value must survive that as well as every read.
TEST(ThreadDepth, ThreadsCountForThemselvesAndLastErrorStays) {
  Counters& counters = Both();
  for (ThreadDepth* counter : {counters.inlineSlot.get(), counters.expansionSlot.get()}) {
    ThreadDepth::Scope here(*counter);
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([counter, t, &wrong] {
        SetLastError(1000 + t);
        if (counter->depth() != 0) ++wrong[t];
        for (int i = 0; i < 1000; ++i) {
          ThreadDepth::Scope one(*counter);
          ThreadDepth::Scope two(*counter);
          if (counter->depth() != 2) ++wrong[t];
          Sleep(0);
        }
        if (counter->depth() != 0) ++wrong[t];
        if (GetLastError() != static_cast<DWORD>(1000 + t)) ++wrong[t];
      });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[t], 0) << t;
    EXPECT_EQ(counter->depth(), 1u);
  }
}

}  // namespace
