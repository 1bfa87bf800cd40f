// Replacement texture files known from a listing of the folder: what is listed, that a replacement
// gives exactly the bytes the per-upload read gives, that a key without a file opens no file, and
// that files added, changed and removed while the game runs are seen a moment later.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "hooking/hook_table.h"
#include "hooking/run_handler.h"
#include "support/temp_dir.h"
#include "textures/replacement_file.h"
#include "textures/replacement_files.h"

namespace {

// Every file the process opens while a test counts (the module's reads go through CreateFileA).
std::atomic<int> g_opens{0};

void __stdcall CreateFileAHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    g_opens.fetch_add(1);
    callOriginal();
  });
}

std::string Texels(size_t count, char first) {
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(first + i % 50);
  return bytes;
}

// A replacement file: a 128-byte header, then the texels.
std::string ReplacementFile(const std::string& texels) { return std::string(128, 'H') + texels; }

// What the replacement leaves in `size` bytes of data that held 0x5A everywhere.
std::vector<uint8_t> Applied(ReplacementFiles& files, uint32_t key, uint32_t size, bool* applied) {
  std::vector<uint8_t> data(size, 0x5A);
  *applied = files.Apply(key, data.data(), size, kReplacementPathCapacity);
  return data;
}

std::vector<uint8_t> AppliedPerUpload(const std::string& folder, uint32_t key, uint32_t size, bool* applied) {
  std::vector<uint8_t> data(size, 0x5A);
  *applied = ApplyReplacementFile(folder.c_str(), key, data.data(), size, kReplacementPathCapacity);
  return data;
}

// Waits (at most 5 s) for the watcher to list the folder again after a change.
bool WaitForListing(const ReplacementFiles& files, uint32_t before) {
  for (int i = 0; i < 500 && files.Listings() == before; ++i) Sleep(10);
  return files.Listings() != before;
}

TEST(ReplacementFiles, ListsTheKeysAndReplacesExactlyAsAReadPerUpload) {
  TempDir dir;
  dir.Write("D066DF1Dh.dds", ReplacementFile(Texels(1000, 'a')));
  dir.Write("0000000ah.DDS", ReplacementFile(Texels(10, 'k')));  // any letter case
  dir.Write("00000010h.dds", std::string(128, 'H'));              // a header only: a file, nothing to copy
  dir.Write("00000011h.dds", std::string(60, 'H'));               // shorter than its header
  dir.Write("00000012h.dds", "");                                 // empty: no file
  dir.Write("0000013h.dds", ReplacementFile("x"));                // seven digits: another name
  dir.Write("000000014h.dds", ReplacementFile("x"));              // nine digits
  dir.Write("0000001Gh.dds", ReplacementFile("x"));               // not hex
  ASSERT_TRUE(CreateDirectoryA(dir.File("00000015h.dds").c_str(), nullptr));

  ReplacementFiles files;
  ASSERT_TRUE(files.Start(dir.path().c_str()));
  const struct {
    uint32_t key;
    bool listed;
  } keys[] = {{0xD066DF1D, true},  {0x0000000A, true},  {0x00000010, true},  {0x00000011, true},
              {0x00000012, false}, {0x00000013, false}, {0x00000014, false}, {0x0000001F, false},
              {0x00000015, false}, {0x12345678, false}};
  for (const auto& k : keys) {
    EXPECT_EQ(files.Has(k.key, kReplacementPathCapacity), k.listed) << std::hex << k.key;
    EXPECT_EQ(files.Has(k.key, kReplacementPathCapacity), HasReplacementFile(dir.path().c_str(), k.key, kReplacementPathCapacity))
        << std::hex << k.key;
    // Data shorter than, as long as and longer than the file's texels; twice (read, then kept).
    for (uint32_t size : {1u, 10u, 999u, 1000u, 4096u}) {
      for (int pass = 0; pass < 2; ++pass) {
        bool listedApplied = false, perUploadApplied = false;
        EXPECT_EQ(Applied(files, k.key, size, &listedApplied), AppliedPerUpload(dir.path(), k.key, size, &perUploadApplied))
            << std::hex << k.key << " " << std::dec << size;
        EXPECT_EQ(listedApplied, perUploadApplied) << std::hex << k.key;
      }
    }
  }
  files.Stop();
}

TEST(ReplacementFiles, AKeyWithoutAFileOpensNoFile) {
  HookRegistry registry;
  void* createFileA = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CreateFileA"));
  ASSERT_TRUE(HookTarget(registry, createFileA, CreateFileAHandler, 7));

  TempDir dir;
  dir.Write("D066DF1Dh.dds", ReplacementFile(Texels(64, 'a')));
  ReplacementFiles files;
  ASSERT_TRUE(files.Start(dir.path().c_str()));
  g_opens = 0;
  std::vector<uint8_t> data(64, 0);
  for (uint32_t key = 1; key <= 1000; ++key) {
    EXPECT_FALSE(files.Has(key, kReplacementPathCapacity));
    EXPECT_FALSE(files.Apply(key, data.data(), 64, kReplacementPathCapacity));
  }
  EXPECT_EQ(g_opens.load(), 0);
  files.Stop();
}

// The call sites other than Direct3D 9's format the path into 260 characters: a folder too long for
// that has no replacements there, exactly as when each upload asked the disk. (The test makes and
// removes the longer folder through the wide functions' long-path form.)
TEST(ReplacementFiles, AFolderTooLongForTheCallSiteIsNotLookedIn) {
  TempDir dir;
  for (size_t length : {245u, 246u}) {  // "\\D066DF1Dh.dds" adds 14: 259 fits, 260 does not
    const std::string folder = dir.path() + "\\" + std::string(length - dir.path().size() - 1, 'f');
    const std::wstring longFolder = L"\\\\?\\" + std::wstring(folder.begin(), folder.end());
    const std::wstring longFile = longFolder + L"\\D066DF1Dh.dds";
    ASSERT_TRUE(CreateDirectoryW(longFolder.c_str(), nullptr)) << length;
    HANDLE file = CreateFileW(longFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const std::string content = ReplacementFile("abc");
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
    {
      ReplacementFiles files;
      ASSERT_TRUE(files.Start(folder.c_str()));
      for (size_t capacity : {kReplacementPathCapacity, kReplacementPathCapacityD3d9}) {
        EXPECT_EQ(files.Has(0xD066DF1D, capacity), HasReplacementFile(folder.c_str(), 0xD066DF1D, capacity))
            << length << " " << capacity;
      }
      EXPECT_EQ(files.Has(0xD066DF1D, kReplacementPathCapacity), length == 245) << length;
    }
    DeleteFileW(longFile.c_str());
    RemoveDirectoryW(longFolder.c_str());
  }
}

// A modder works in the folder while the game runs: each change reaches the uploads made after it.
TEST(ReplacementFiles, FilesAddedChangedAndRemovedAreSeenAMomentLater) {
  TempDir dir;
  ReplacementFiles files;
  ASSERT_TRUE(files.Start(dir.path().c_str()));
  const uint32_t key = 0x71EA04FB;
  bool applied = false;
  EXPECT_FALSE(files.Has(key, kReplacementPathCapacity));

  uint32_t listings = files.Listings();
  dir.Write("71EA04FBh.dds", ReplacementFile(Texels(16, 'a')));
  ASSERT_TRUE(WaitForListing(files, listings));
  EXPECT_EQ(Applied(files, key, 16, &applied), AppliedPerUpload(dir.path(), key, 16, &applied));
  EXPECT_TRUE(applied);

  // Once the file has settled its texels are kept; a rewrite of the same size is still seen.
  Sleep(ReplacementFiles::kSettleTime + 200);
  EXPECT_EQ(Applied(files, key, 16, &applied)[0], 'a');
  listings = files.Listings();
  dir.Write("71EA04FBh.dds", ReplacementFile(Texels(16, 'A')));
  ASSERT_TRUE(WaitForListing(files, listings));
  EXPECT_EQ(Applied(files, key, 16, &applied)[0], 'A');

  // A file held open for writing by an editor is still read.
  HANDLE held = CreateFileA(dir.File("71EA04FBh.dds").c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Applied(files, key, 16, &applied)[0], 'A');
  EXPECT_TRUE(applied);
  CloseHandle(held);

  listings = files.Listings();
  ASSERT_TRUE(DeleteFileA(dir.File("71EA04FBh.dds").c_str()));
  ASSERT_TRUE(WaitForListing(files, listings));
  EXPECT_FALSE(files.Has(key, kReplacementPathCapacity));
  EXPECT_EQ(Applied(files, key, 16, &applied)[0], 0x5A);
  EXPECT_FALSE(applied);
  files.Stop();
}

}  // namespace
