// Editing and export: insertion in key order, text replacement, buffer growth, save and reload.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "support/dict_text.h"
#include "support/temp_dir.h"
#include "support/string_dict_peer.h"
#include "text/string_dict.h"

namespace {

// These helpers build strings from pointer and length, so they do not depend on nul terminators.
std::string Eng(const QXCStringDict& dict, uint32_t i) {
  return std::string(dict.Entries()[i].eng, dict.Entries()[i].engLength);
}
std::string Chi(const QXCStringDict& dict, uint32_t i) {
  return std::string(dict.Entries()[i].chi, dict.Entries()[i].chiLength);
}
std::string Remark(const QXCStringDict& dict, uint32_t i) {
  return std::string(dict.Entries()[i].remark, dict.Entries()[i].remarkLength);
}

TEST(StringDictEdit, AddKeepsKeyOrderAndTrimsTheKey) {
  QXCStringDict dict;
  ASSERT_NE(StringDictPeer::AddEntryA(dict, "ID=2", "二", "two"), nullptr);
  // The key has surrounding spaces and both texts are null.
  ASSERT_NE(StringDictPeer::AddEntryA(dict, "  ID=3  ", nullptr, nullptr), nullptr);
  ASSERT_NE(StringDictPeer::AddEntryA(dict, "ID=1", "一", "one"), nullptr);  // smaller than all: lands at 0
  ASSERT_EQ(dict.Count(), 3u);
  EXPECT_EQ(Eng(dict, 0), "ID=1");
  EXPECT_EQ(Eng(dict, 2), "ID=3");
  EXPECT_EQ(Chi(dict, 2), "  ID=3  ");  // null texts stand for the untrimmed ENG text
  EXPECT_EQ(Remark(dict, 2), "  ID=3  ");
  // Lookup trims the query as well, so " ID=3" finds the entry stored as "ID=3".
  EXPECT_EQ(dict.FindEntryA(" ID=3"), &dict.Entries()[2]);
  EXPECT_EQ(StringDictPeer::AddEntryA(dict, nullptr, "x", "y"), nullptr);
}

TEST(StringDictEdit, AddingAnExistingKeyChangesNothing) {
  QXCStringDict dict;
  const StringEntry* first = StringDictPeer::AddEntryA(dict, "k", "a", "b");
  // Snapshot of the text buffer's fill level, used to show that the duplicate key stores no new
  // text.
  const uint32_t used = StringDictPeer::TextUsed(dict);
  EXPECT_EQ(StringDictPeer::AddEntryA(dict, "k", "other", "other"), first);
  EXPECT_EQ(dict.Count(), 1u);
  EXPECT_EQ(StringDictPeer::TextUsed(dict), used);
  EXPECT_EQ(Chi(dict, 0), "a");
}

TEST(StringDictEdit, AddAfterLoadGrowsTheBufferAndKeepsLoadedTexts) {
  QXCStringDict dict;
  ASSERT_EQ(dict.LoadFromTXTStringA(DictEntriesText({{"b", "二", "two"}, {"d", "四", "four"}}).c_str()), 2u);
  // After a load the text buffer is exactly full, so the next add must grow it.
  ASSERT_EQ(StringDictPeer::TextUsed(dict), StringDictPeer::TextCapacity(dict));
  ASSERT_NE(StringDictPeer::AddEntryA(dict, "c", "三", "three"), nullptr);
  EXPECT_GT(StringDictPeer::TextCapacity(dict), StringDictPeer::TextUsed(dict));
  EXPECT_EQ(Chi(dict, 0), "二");
  // "c" falls between the loaded "b" and "d" in key order, at index 1.
  EXPECT_EQ(Chi(dict, 1), "三");
  EXPECT_EQ(Remark(dict, 2), "four");
}

TEST(StringDictEdit, SetTextShorterInPlaceLongerAppended) {
  QXCStringDict dict;
  StringDictPeer::AddEntryA(dict, "k", "abcd", "r");
  const char* before = dict.Entries()[0].chi;
  const uint32_t used = StringDictPeer::TextUsed(dict);
  EXPECT_EQ(StringDictPeer::SetCHITextA(dict, 0, "xy"), 1);
  EXPECT_EQ(dict.Entries()[0].chi, before);
  EXPECT_EQ(StringDictPeer::TextUsed(dict), used);
  EXPECT_EQ(StringDictPeer::SetCHITextA(dict, 0, "zw"), 1);  // same length: appended, old bytes left unused
  EXPECT_NE(dict.Entries()[0].chi, before);
  EXPECT_EQ(StringDictPeer::TextUsed(dict), used + 2 + 4);
  EXPECT_EQ(Chi(dict, 0), "zw");
  // A null text gives an empty text.
  EXPECT_EQ(StringDictPeer::SetCHITextA(dict, 0, nullptr), 1);
  EXPECT_EQ(Chi(dict, 0), "");
}

TEST(StringDictEdit, SetTextIndexBeyondCountChangesTheLastEntry) {
  QXCStringDict dict;
  StringDictPeer::AddEntryA(dict, "a", "1", "1");
  StringDictPeer::AddEntryA(dict, "b", "2", "2");
  // Index 99 past a count of 2 changes the last entry; an empty dictionary has no last entry, so 0
  // is returned.
  EXPECT_EQ(StringDictPeer::SetRemarkTextA(dict, 99, "last"), 1);
  EXPECT_EQ(Remark(dict, 1), "last");
  QXCStringDict empty;
  EXPECT_EQ(StringDictPeer::SetENGTextA(empty, 0, "x"), 0);  // nothing to change
}

TEST(StringDictEdit, GrowthMovesEveryPointerIntoTheBufferAndNoOther) {
  QXCStringDict dict;
  ASSERT_EQ(dict.LoadFromTXTStringA(DictEntriesText({{"a", "1", "x"}, {"b", "2", "y"}}).c_str()), 2u);
  EXPECT_EQ(StringDictPeer::InsertEntry(dict, 2), 3u);  // blank entry at the end, on the constant empty text
  // The copied argument lies inside the buffer that the growth frees.
  const std::string big(3000000, 'Z');
  // Three million bytes outgrow the buffer and force a growth.
  ASSERT_EQ(StringDictPeer::SetENGTextA(dict, 1, big.c_str()), 1);
  ASSERT_EQ(StringDictPeer::SetCHITextA(dict, 0, dict.Entries()[1].eng), 1);  // forces another growth
  // The full 3,000,000-byte copy must arrive even though its source was the buffer being replaced.
  EXPECT_EQ(Chi(dict, 0), big);
  EXPECT_EQ(Remark(dict, 1), "y");
  EXPECT_STREQ(dict.Entries()[2].eng, "");
  EXPECT_EQ(dict.Entries()[2].engLength, 0u);
}

TEST(StringDictEdit, InsertEntryShiftsLaterEntriesUp) {
  QXCStringDict dict;
  for (const char* key : {"a", "b", "c", "d", "e"}) StringDictPeer::AddEntryA(dict, key, key, key);
  // Inserting at 2 among 5 entries moves the old entries 2 to 4 up to 3 to 5, and the new blank
  // entry takes index 2.
  EXPECT_EQ(StringDictPeer::InsertEntry(dict, 2), 6u);
  EXPECT_EQ(Eng(dict, 1), "b");
  EXPECT_EQ(Eng(dict, 2), "");
  EXPECT_EQ(Chi(dict, 2), "");
  EXPECT_EQ(Eng(dict, 3), "c");
  EXPECT_EQ(Eng(dict, 5), "e");
}

TEST(StringDictSave, SaveThenLoadRoundTripsAndSavingTwiceAppends) {
  TempDir dir;
  QXCStringDict dict;
  // A CRLF inside the text must survive the save and reload.
  StringDictPeer::AddEntryA(dict, "ID=00000001h", "第一\r\n行", "one");
  StringDictPeer::AddEntryA(dict, "ID=00000002h", "", "");
  // An empty key is accepted and sorts first.
  StringDictPeer::AddEntryA(dict, "", "empty key", "r");
  const std::string path = dir.File("out.d12");
  const int32_t written = dict.SaveToTXTFileA(path.c_str());
  const std::string file = ReadWholeFile(path);
  // The return value is the number of bytes written.
  EXPECT_EQ(written, static_cast<int32_t>(file.size()));
  // "Kestrune QXCStringDict::SaveToTXTFileA Ver.0.19 YYYY-MM-DD hh:mm:ss" and two empty lines.
  const std::string prefix = "Kestrune QXCStringDict::SaveToTXTFileA Ver.0.19 ";
  ASSERT_EQ(file.compare(0, prefix.size(), prefix), 0);
  const std::string stamp = file.substr(prefix.size(), 19);
  // The stamp has the form YYYY-MM-DD hh:mm:ss: 19 characters, with separators at positions 4, 7,
  // 10, 13 and 16.
  for (size_t i = 0; i < stamp.size(); ++i) {
    EXPECT_TRUE(std::string("0123456789").find(stamp[i]) != std::string::npos || i == 4 || i == 7 || i == 10 ||
                i == 13 || i == 16) << stamp;
  }
  // Four CRLFs (8 bytes) plus qadmo_res_No.00000000 (21 bytes) plus a CRLF (2 bytes) make 31
  // bytes; entry numbering starts at 00000000.
  EXPECT_EQ(file.compare(prefix.size() + 19, 31, "\r\n\r\n\r\n\r\nqadmo_res_No.00000000\r\n"), 0);
  // The empty key saves as an empty ENG block.
  EXPECT_NE(file.find("qadmo_res_ENG_Start\r\n\r\nqadmo_res_ENG_End\r\n"), std::string::npos);
  // The trailer is 25 bytes: three CRLFs (6 bytes), qadmo_res_All_End (17 bytes), and a CRLF (2
  // bytes).
  EXPECT_EQ(file.substr(file.size() - 25), "\r\n\r\n\r\nqadmo_res_All_End\r\n");

  QXCStringDict loaded;
  ASSERT_EQ(loaded.LoadFromTXTFileA(path.c_str()), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Eng(loaded, i), Eng(dict, i));
    EXPECT_EQ(Chi(loaded, i), Chi(dict, i));
    EXPECT_EQ(Remark(loaded, i), Remark(dict, i));
  }
  // A second save appends to the existing file rather than replacing it, so a reload finds 6
  // entries.
  dict.SaveToTXTFileA(path.c_str());
  EXPECT_EQ(loaded.LoadFromTXTFileA(path.c_str()), 6u);
}

TEST(StringDictSave, EmptyDictionarySavesHeaderAndTrailerOnly) {
  TempDir dir;
  QXCStringDict dict;
  const std::string path = dir.File("empty.d12");
  // A header and the 25-byte trailer, with no entry blocks.
  EXPECT_GT(dict.SaveToTXTFileA(path.c_str()), 25);
  const std::string file = ReadWholeFile(path);
  EXPECT_EQ(file.find("qadmo_res_No."), std::string::npos);
  EXPECT_EQ(file.substr(file.size() - 25), "\r\n\r\n\r\nqadmo_res_All_End\r\n");
  // A null path writes nothing and returns 0.
  EXPECT_EQ(dict.SaveToTXTFileA(nullptr), 0);
}

TEST(StringDictSave, FailedWritesCountMinusOneEach) {
  QXCStringDict dict;
  StringDictPeer::AddEntryA(dict, "a", "b", "c");
  // A path that cannot be opened gives a negative total, unlike the null path's 0.
  EXPECT_EQ(dict.SaveToTXTFileA("/nonexistent-folder/x.d12"), -3);
}

}  // namespace

TEST(StringDictSave, HeaderClockIsUtcPlusEightAcrossDayMonthAndYearEnds) {
  struct Case {
    UtcTime utc, expected;
  };
  // Adding 8 hours must carry across a day end, April 30 into May, February in leap 2028 and
  // non-leap 2026, and December 31 into a new year.
  const Case cases[] = {
      {{2026, 12, 16, 3, 4, 5}, {2026, 12, 16, 11, 4, 5}},
      {{2026, 12, 16, 16, 0, 0}, {2026, 12, 17, 0, 0, 0}},
      {{2026, 4, 30, 20, 0, 0}, {2026, 5, 1, 4, 0, 0}},
      {{2028, 2, 28, 23, 59, 59}, {2028, 2, 29, 7, 59, 59}},
      {{2026, 2, 28, 23, 0, 0}, {2026, 3, 1, 7, 0, 0}},
      {{2026, 12, 31, 18, 30, 0}, {2027, 1, 1, 2, 30, 0}},
  };
  for (const Case& c : cases) {
    const UtcTime t = ExportHeaderTime(c.utc);
    EXPECT_EQ(std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second),
              std::make_tuple(c.expected.year, c.expected.month, c.expected.day, c.expected.hour, c.expected.minute,
                              c.expected.second));
  }
}
