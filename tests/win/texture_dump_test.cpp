// The texture dump's own rules, on real files: how many contents one texture object gets, the free
// space it leaves the disk, and the memory its copies may hold. The free space is the one thing a
// test sets: the dump asks for it through a query it is given, and these tests answer it.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "graphics/texture_dump.h"
#include "support/temp_dir.h"

namespace {

constexpr uint32_t kSide = 16;

TextureLevelFormat Level(uint32_t width = kSide, uint32_t height = kSide) {
  return TextureLevelFormat{TextureApi::kD3d9, 21 /* A8R8G8B8 */, 0, width, height, width * 4, width * height * 4};
}

std::string DumpedFile(const TempDir& folder, uint32_t key) {
  char name[32];
  std::snprintf(name, sizeof name, "%08Xh.dds", key);
  return folder.File(name);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    Sleep(10);
  }
  return condition();
}

// The dump's writer thread lives as long as the process: each test's dump is never destroyed.
TextureDump* StartedDump(const TempDir& folder, TextureDump::FreeSpaceQuery freeSpace = &TextureDump::DiskFreeBytes) {
  auto* dump = new TextureDump(freeSpace);
  EXPECT_TRUE(dump->Start(folder.path().c_str()));
  return dump;
}

// The free space the disk reports to the dump, and a gate that holds the writer inside its query
// (with the copy of the level it is about to write in its hands) until a test opens it.
std::atomic<uint64_t> g_freeBytes{UINT64_MAX};
HANDLE g_gate = CreateEventW(nullptr, TRUE, TRUE, nullptr);
std::atomic<int> g_queries{0};
uint64_t GatedFreeSpace(const char*) {
  ++g_queries;
  WaitForSingleObject(g_gate, INFINITE);
  return g_freeBytes.load();
}

TEST(TextureDump, AnImageFilledAnewAtEveryUploadIsWrittenForItsFirstEightContents) {
  TempDir folder;
  TextureDump* dump = StartedDump(folder);
  const std::vector<uint8_t> texels(kSide * kSide * 4, 0x5A);
  const uintptr_t video = 0x1000;
  for (uint32_t frame = 0; frame < 200; ++frame) dump->Offer(0xA0000 + frame, {video, 0, 0}, Level(), texels.data());

  struct Case {
    const char* what;
    TextureObjectId object;
    TextureLevelFormat level;
    bool written;
  };
  const Case table[] = {
      {"the same image once more", {video, 0, 0}, Level(), false},
      {"another level of that object", {video, 0, 1}, Level(), true},
      {"another object", {0x2000, 0, 0}, Level(), true},
      {"the same name in another share group", {video, 7, 0}, Level(), true},
      {"an object made anew at that address", {video, 0, 0, true}, Level(), true},
      {"then filled again", {video, 0, 0}, Level(), true},
      {"another shape at that address", {video, 0, 0}, Level(kSide, kSide / 2), true},
  };
  uint32_t key = 0xB0000;
  for (const Case& c : table) dump->Offer(++key, c.object, c.level, texels.data());
  ASSERT_TRUE(WaitFor([&] { return dump->QueuedBytes() == 0; }));

  uint32_t first = 0, later = 0;
  for (uint32_t frame = 0; frame < 200; ++frame) (frame < 8 ? first : later) += Exists(DumpedFile(folder, 0xA0000 + frame));
  EXPECT_EQ(first, 8u);
  EXPECT_EQ(later, 0u);
  key = 0xB0000;
  for (const Case& c : table) EXPECT_EQ(Exists(DumpedFile(folder, ++key)), c.written) << c.what;
  EXPECT_EQ(dump->Written(), 8u + 6u);
}

// Every copy counts until its file is written, the one the writer holds included: with the writer
// held on one level, the queue takes only what fits beside it.
TEST(TextureDump, TheCopiesStayWithinTheBudgetWhileTheWriterHoldsOne) {
  TempDir folder;
  ResetEvent(g_gate);
  g_freeBytes = UINT64_MAX;
  g_queries = 0;
  TextureDump* dump = StartedDump(folder, &GatedFreeSpace);
  const uint32_t side = 2048;  // 16 MiB a level: four fill the budget
  const std::vector<uint8_t> texels(size_t{side} * side * 4, 0x33);
  dump->Offer(1, {1}, Level(side, side), texels.data());
  ASSERT_TRUE(WaitFor([] { return g_queries.load() == 1; }));  // the writer holds the first level
  for (uint32_t key = 2; key <= 5; ++key) dump->Offer(key, {key}, Level(side, side), texels.data());
  EXPECT_EQ(dump->QueuedBytes(), TextureDump::kQueueBytes);
  EXPECT_EQ(dump->Dropped(), 1u);

  SetEvent(g_gate);
  ASSERT_TRUE(WaitFor([&] { return dump->QueuedBytes() == 0; }));
  for (uint32_t key = 1; key <= 4; ++key) EXPECT_TRUE(Exists(DumpedFile(folder, key))) << key;
  EXPECT_FALSE(Exists(DumpedFile(folder, 5)));
  // Dropped, not forgotten: handed over again, it is written.
  dump->Offer(5, {5}, Level(side, side), texels.data());
  ASSERT_TRUE(WaitFor([&] { return dump->QueuedBytes() == 0; }));
  EXPECT_TRUE(Exists(DumpedFile(folder, 5)));
}

// Below 1 GiB of free space the dump ends before writing: a line in the summary (after the lines
// of earlier runs) says why, and the levels waiting in the queue are let go.
TEST(TextureDump, StopsWhenTheDiskWouldKeepLessThanOneGibFree) {
  TempDir folder;
  const std::string summary = folder.Write("QX_Dump_stopped.txt", "an earlier run's line\r\n");
  ResetEvent(g_gate);
  g_queries = 0;
  g_freeBytes = TextureDump::kMinimumFreeBytes + kDdsHeaderSize + kSide * kSide * 4 - 1;
  TextureDump* dump = StartedDump(folder, &GatedFreeSpace);
  const std::vector<uint8_t> texels(kSide * kSide * 4, 0x77);
  dump->Offer(1, {1}, Level(), texels.data());
  ASSERT_TRUE(WaitFor([] { return g_queries.load() == 1; }));
  for (uint32_t key = 2; key <= 4; ++key) dump->Offer(key, {key}, Level(), texels.data());
  EXPECT_EQ(dump->QueuedBytes(), 4u * texels.size());

  SetEvent(g_gate);
  ASSERT_TRUE(WaitFor([&] { return !dump->Active(); }));
  EXPECT_TRUE(WaitFor([&] { return dump->QueuedBytes() == 0; }));
  for (uint32_t key = 1; key <= 4; ++key) EXPECT_FALSE(Exists(DumpedFile(folder, key))) << key;
  EXPECT_EQ(ReadWholeFile(summary),
            "an earlier run's line\r\n"
            "The texture dump stopped: writing on would leave less than 1 GiB free on the disk. "
            "0 textures were written.\r\n");
  // A stopped dump takes nothing more.
  dump->Offer(9, {9}, Level(), texels.data());
  EXPECT_EQ(dump->QueuedBytes(), 0u);

  // With exactly enough room the level is written.
  TempDir roomy;
  g_freeBytes = TextureDump::kMinimumFreeBytes + kDdsHeaderSize + kSide * kSide * 4;
  TextureDump* enough = StartedDump(roomy, &GatedFreeSpace);
  enough->Offer(1, {1}, Level(), texels.data());
  ASSERT_TRUE(WaitFor([&] { return enough->QueuedBytes() == 0; }));
  EXPECT_TRUE(Exists(DumpedFile(roomy, 1)));
  EXPECT_TRUE(enough->Active());
}

}  // namespace
