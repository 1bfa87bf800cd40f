// The module's compact dictionary on Windows: each translation it keeps is, unit for unit, what the
// string fetch's conversion of the same text gives (MultiByteToWideChar(CP_UTF8, 0, text, -1, ...)),
// on the inputs where conversions differ: broken UTF-8, encoded surrogates, characters outside the
// Basic Multilingual Plane, NULs inside a text, empty texts, and a text longer than a piece of the
// file. And the file is read with the sharing the whole-file helpers use.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/dict_text.h"
#include "support/temp_dir.h"
#include "text/file_helpers.h"
#include "text/string_dict.h"
#include "text/translation_table.h"

namespace {

// What the string fetch does with a translation: the units it needs, then the units it writes.
std::wstring FetchConversion(const char* text) {
  const int needed = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring units(static_cast<size_t>(needed), L'\0');
  if (needed > 0) MultiByteToWideChar(CP_UTF8, 0, text, -1, &units[0], needed);
  return units;
}

TEST(TranslationTable, KeepsEachTranslationAsTheFetchConvertsIt) {
  const std::vector<std::string> texts = {
      "",
      "翻译 and ASCII",
      "\xFF\xFE broken \xE4\xB8",             // bytes that start nothing, a sequence cut short
      "\xE4\xB8" "A\xE4\xB8\xE4\xB8\xAD",     // cut short before a letter and before a character
      "\xC0\xAF \xE0\x80\x80 overlong",
      "\xED\xA0\x80\xED\xB0\x80 encoded surrogates",
      "\xF0\x9F\x98\x80 outside the BMP, \xF4\x90\x80\x80 beyond it",
      std::string("before\0after", 12),       // the conversion ends at the NUL
      std::string("\0", 1),
      "\xF8\x88\x80\x80\x80\xEF\xBF\xBE",
      std::string(100000, 'x') + "\xE4\xB8\xAD",  // longer than a piece of the file
  };
  std::vector<DictTextEntry> entries;
  for (size_t i = 0; i < texts.size(); ++i) entries.push_back({DictKey(static_cast<unsigned>(i)), texts[i], "room"});
  TempDir dir;
  const std::string path = dir.Write("QX_Dat.d12", DictFileText(entries));
  QXCStringDict dict;
  TranslationTable table;
  ASSERT_EQ(dict.LoadFromTXTFileA(path.c_str()), texts.size());
  ASSERT_EQ(table.LoadFromTXTFileA(path.c_str()), texts.size());
  for (uint32_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    TranslationTable::Translation translation;
    ASSERT_TRUE(table.FindStringNumber(i, &translation));
    EXPECT_EQ(translation.index, i);
    EXPECT_EQ(translation.room, 4u);
    const std::wstring expected = FetchConversion(dict.Entries()[i].chi);
    EXPECT_EQ(translation.unitCount, expected.size());
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(translation.units), translation.unitCount), expected);
  }
}

// A file a translator's editor holds open for writing is read, as the whole-file helpers read it.
TEST(TranslationTable, FileOpenForWritingElsewhereIsRead) {
  TempDir dir;
  const std::string path = dir.Write("QX_Dat.d12", DictFileText({{DictKey(1), "一", "one"}}));
  HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  char buffer[8];
  ASSERT_EQ(ReadFileBytes(path.c_str(), buffer, 0, 0, sizeof buffer, 0), static_cast<int32_t>(sizeof buffer));
  TranslationTable table;
  EXPECT_EQ(table.LoadFromTXTFileA(path.c_str()), 1u);
  CloseHandle(writer);
}

}  // namespace
