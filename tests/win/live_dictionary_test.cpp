// The dictionary reloaded on save, as a translator's machine treats its file: a fetch that holds a
// dictionary across reloads keeps it alive, the start-up dictionary is freed like any other, a file
// held by another program is loaded once it is let go, and two saves within one tick of the file
// system's clock are both seen.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "gametext/live_dictionary.h"
#include "support/dict_text.h"
#include "support/temp_dir.h"
#include "text/string_dict.h"

namespace {

std::string DictionaryWith(const std::string& translation) {
  return DictFileText({{DictKey(1), translation, "New Game"}});
}

// The translation of string 1 in the dictionary in use now.
std::string TranslationNow(const LiveDictionary& live) {
  const LiveDictionary::Reader reader(live);
  const StringEntry* entry = reader.Dictionary() != nullptr ? reader.Dictionary()->FindStringNumber(1) : nullptr;
  return entry != nullptr ? std::string(entry->chi, entry->chiLength) : "<none>";
}

template <typename Condition>
bool Within(DWORD milliseconds, Condition condition) {
  for (DWORD waited = 0; waited < milliseconds; waited += 20) {
    if (condition()) return true;
    Sleep(20);
  }
  return condition();
}

class Live : public ::testing::Test {
 protected:
  void SetUp() override { path_ = dir_.Write("QX_Dat.d12", DictionaryWith("第一版")); }
  void Save(const std::string& translation) { WriteWholeFile(path_, DictionaryWith(translation)); }

  TempDir dir_;
  std::string path_;
};

TEST_F(Live, AFetchHoldingADictionaryAcrossReloadsKeepsItAlive) {
  LiveDictionary live;
  ASSERT_TRUE(live.Load(path_.c_str()));
  ASSERT_TRUE(live.Watch());
  {
    const LiveDictionary::Reader slowFetch(live);  // descheduled far longer than any reload takes
    Save("第二版");
    ASSERT_TRUE(Within(5000, [&] { return live.Reloads() == 1; }));
    Save("第三版本");
    ASSERT_TRUE(Within(5000, [&] { return live.Reloads() == 2; }));
    // The second version, read by nobody, goes; the first stays while the fetch holds it.
    EXPECT_TRUE(Within(5000, [&] { return live.Freed() == 1; }));
    Sleep(3 * LiveDictionary::kLookInterval);
    EXPECT_EQ(live.Freed(), 1u);
    const StringEntry* entry = slowFetch.Dictionary()->FindStringNumber(1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::string(entry->chi, entry->chiLength), "第一版");
    EXPECT_EQ(TranslationNow(live), "第三版本");
  }
  // Let go: the start-up dictionary is freed like any other.
  EXPECT_TRUE(Within(5000, [&] { return live.Freed() == 2; }));
}

TEST_F(Live, AFileHeldWithoutSharingIsLoadedOnceLetGo) {
  LiveDictionary live;
  ASSERT_TRUE(live.Load(path_.c_str()));
  ASSERT_TRUE(live.Watch());
  Save("第二版");
  HANDLE held = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Sleep(4 * LiveDictionary::kLookInterval);
  EXPECT_EQ(live.Reloads(), 0u);
  EXPECT_EQ(TranslationNow(live), "第一版");
  CloseHandle(held);  // unchanged since: still the version to load
  EXPECT_TRUE(Within(5000, [&] { return TranslationNow(live) == "第二版"; }));
}

TEST_F(Live, AFileAnEditorKeepsOpenForWritingIsStillRead) {
  HANDLE editor = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(editor, INVALID_HANDLE_VALUE);
  LiveDictionary live;
  ASSERT_TRUE(live.Load(path_.c_str()));
  ASSERT_TRUE(live.Watch());
  Save("第二版");
  EXPECT_TRUE(Within(5000, [&] { return TranslationNow(live) == "第二版"; }));
  CloseHandle(editor);
}

TEST_F(Live, TwoSavesOfOneSizeWithinOneTickAreBothSeen) {
  LiveDictionary live;
  ASSERT_TRUE(live.Load(path_.c_str()));
  ASSERT_TRUE(live.Watch());
  WIN32_FILE_ATTRIBUTE_DATA first;
  ASSERT_TRUE(GetFileAttributesExA(path_.c_str(), GetFileExInfoStandard, &first));
  Save("第二版");  // as many bytes as the first version
  // The file system's clock did not move between the saves: the same time, the same size.
  HANDLE file = CreateFileA(path_.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &first.ftLastWriteTime));
  CloseHandle(file);
  WIN32_FILE_ATTRIBUTE_DATA second;
  ASSERT_TRUE(GetFileAttributesExA(path_.c_str(), GetFileExInfoStandard, &second));
  ASSERT_EQ(second.nFileSizeLow, first.nFileSizeLow);
  EXPECT_TRUE(Within(5000, [&] { return TranslationNow(live) == "第二版"; }));
}

}  // namespace
