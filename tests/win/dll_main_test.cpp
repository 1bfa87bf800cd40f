// Module entry: the folder it records, the dictionary it loads, and the real DLL attaching.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <cstdint>
#include <string>
#include <vector>

#include "startup/module_objects.h"
#include "support/dict_text.h"
#include "support/temp_dir.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

// The dictionary file next to this program for the duration of one test.
class DictionaryBeside {
 public:
  explicit DictionaryBeside(const std::string& content) : path_(ProgramFolder() + "\\QX_Dat.d12") {
    WriteWholeFile(path_, content);
  }
  ~DictionaryBeside() { DeleteFileA(path_.c_str()); }

 private:
  std::string path_;
};

// First in this process: the attach of a real process happens once, and a later failed load
// would keep what an earlier one read.
TEST(DllMain, AttachWithoutADictionaryStillSucceedsAndStartUpGoesOn) {
  DeleteFileA((ProgramFolder() + "\\QX_Dat.d12").c_str());
  EXPECT_EQ(DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr), TRUE);
  EXPECT_EQ(LiveDictionary::Reader(Module().liveDictionary).Dictionary(), nullptr);  // no dictionary: no entries
  // The later steps ran: the graphics entry points are detoured.
  const auto* entry = reinterpret_cast<const uint8_t*>(GetProcAddress(GetModuleHandleA("d3d9.dll"), "Direct3DCreate9"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry[0], 0xE9);
}

TEST(DllMain, AttachLoadsTheDictionaryBesideTheModule) {
  std::vector<DictTextEntry> entries;
  for (unsigned i = 1; i <= 25; ++i) entries.push_back({DictKey(i), "译文" + std::to_string(i), "source"});
  DictionaryBeside file(DictFileText(entries));
  EXPECT_EQ(DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr), TRUE);
  EXPECT_EQ(std::string(Module().moduleFolder), ProgramFolder());
  const LiveDictionary::Reader dictionary(Module().liveDictionary);
  ASSERT_NE(dictionary.Dictionary(), nullptr);
  EXPECT_EQ(dictionary.Dictionary()->Count(), 25u);
  EXPECT_STREQ(dictionary.Dictionary()->FindEntryA("ID=00000019h")->chi, "译文25");
  EXPECT_STREQ(Module().startupFileIo.LogFileName(), "");
  // The module's file helpers never write, so they hold no buffers.
  EXPECT_FALSE(Module().spareFileIo.HasWorkBuffer());
  EXPECT_FALSE(Module().startupFileIo.HasWorkBuffer());
  EXPECT_FALSE(Module().graphicsFileIo.HasWorkBuffer());
}

TEST(DllMain, OtherNotifications) {
  EXPECT_EQ(DllMain(GetModuleHandleA(nullptr), DLL_THREAD_ATTACH, nullptr), FALSE);
  EXPECT_EQ(DllMain(GetModuleHandleA(nullptr), DLL_THREAD_DETACH, nullptr), FALSE);
  EXPECT_EQ(DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_DETACH, nullptr), TRUE);
}

TEST(DllMain, TheShippedDllAttachesNextToItsDictionary) {
  DictionaryBeside file(DictFileText({{DictKey(1), "一", "one"}}));
  HMODULE module = LoadLibraryA((ProgramFolder() + "\\qxloc.dll").c_str());
  ASSERT_NE(module, nullptr) << GetLastError();
  // It exports nothing; it stays loaded, as it would in the game.
  EXPECT_EQ(GetProcAddress(module, "DllMain"), nullptr);
}

// The threads of this process now.
size_t ThreadCount() {
  size_t count = 0;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

// The first bytes of an entry point the module detours.
std::string EntryBytes(const wchar_t* library, const char* name) {
  const auto* entry = reinterpret_cast<const char*>(GetProcAddress(GetModuleHandleW(library), name));
  return entry != nullptr ? std::string(entry, 8) : std::string();
}

// A player who keeps a renamed copy beside the module (or uses two loaders) gets a second copy in
// the process: it stays loaded and idle, and the first copy's hooks stay the ones in place.
TEST(DllMain, ASecondCopyUnderAnotherNameInstallsNothingAndStartsNoThread) {
  const std::string copy = ProgramFolder() + "\\qxloc-copy.asi";
  ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\qxloc.dll").c_str(), copy.c_str(), FALSE));
  DictionaryBeside file(DictFileText({{DictKey(1), "一", "one"}}));
  const std::string direct3d = EntryBytes(L"d3d9.dll", "Direct3DCreate9");
  const std::string bind = EntryBytes(L"opengl32.dll", "glBindTexture");
  ASSERT_EQ(direct3d[0], '\xE9');  // this program's copy of the module started first
  const size_t threads = ThreadCount();
  HMODULE second = LoadLibraryA(copy.c_str());
  ASSERT_NE(second, nullptr) << GetLastError();
  EXPECT_EQ(EntryBytes(L"d3d9.dll", "Direct3DCreate9"), direct3d);
  EXPECT_EQ(EntryBytes(L"opengl32.dll", "glBindTexture"), bind);
  EXPECT_EQ(ThreadCount(), threads);
}

}  // namespace
