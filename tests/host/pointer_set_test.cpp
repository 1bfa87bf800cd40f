// The lock-free set of marked objects: membership, reuse of freed slots, overflow, and adds and
// removes racing with readers.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/pointer_set.h"

namespace {

int g_objects[16];

TEST(PointerSet, AddsRemovesAndReusesSlots) {
  PointerSet<4> set;
  EXPECT_FALSE(set.Contains(nullptr));
  EXPECT_FALSE(set.Add(nullptr));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(set.Add(&g_objects[i]));
  EXPECT_TRUE(set.Add(&g_objects[2]));  // present already: no slot taken
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(set.Contains(&g_objects[i]));
  EXPECT_FALSE(set.Contains(&g_objects[4]));

  set.Remove(&g_objects[1]);
  EXPECT_FALSE(set.Contains(&g_objects[1]));
  EXPECT_TRUE(set.Add(&g_objects[5]));  // takes the freed slot
  EXPECT_TRUE(set.Contains(&g_objects[5]));
  EXPECT_FALSE(set.Overflowed());
  EXPECT_FALSE(set.MayContain(&g_objects[1]));
}

TEST(PointerSet, AFullSetSaysItNoLongerKnowsEveryMember) {
  PointerSet<2> set;
  EXPECT_TRUE(set.Add(&g_objects[0]));
  EXPECT_TRUE(set.Add(&g_objects[1]));
  EXPECT_FALSE(set.Add(&g_objects[2]));
  EXPECT_TRUE(set.Overflowed());
  EXPECT_FALSE(set.Contains(&g_objects[2]));
  EXPECT_TRUE(set.MayContain(&g_objects[2]));  // callers must ask the object itself
  EXPECT_FALSE(set.MayContain(nullptr));
}

// Writers add and remove their own objects while readers look for a member that never leaves:
// readers never miss it, and at the end exactly the objects last added are members.
TEST(PointerSet, ReadersNeverMissAStableMemberWhileOthersComeAndGo) {
  PointerSet<16> set;
  ASSERT_TRUE(set.Add(&g_objects[0]));
  std::atomic<bool> stop{false};
  std::atomic<int> misses{0};
  std::vector<std::thread> threads;
  for (int reader = 0; reader < 2; ++reader) {
    threads.emplace_back([&] {
      while (!stop.load()) {
        if (!set.Contains(&g_objects[0])) misses.fetch_add(1);
      }
    });
  }
  for (int writer = 1; writer <= 3; ++writer) {
    threads.emplace_back([&, writer] {
      for (int round = 0; round < 20000; ++round) {
        EXPECT_TRUE(set.Add(&g_objects[writer]));
        EXPECT_TRUE(set.Contains(&g_objects[writer]));
        set.Remove(&g_objects[writer]);
      }
      set.Add(&g_objects[writer]);
    });
  }
  for (size_t i = 2; i < threads.size(); ++i) threads[i].join();
  stop.store(true);
  threads[0].join();
  threads[1].join();
  EXPECT_EQ(misses.load(), 0);
  for (int i = 0; i <= 3; ++i) EXPECT_TRUE(set.Contains(&g_objects[i])) << i;
  EXPECT_FALSE(set.Overflowed());
}

}  // namespace
