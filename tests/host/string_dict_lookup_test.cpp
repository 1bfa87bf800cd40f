// Lookups: key normalisation, order, binary search results, the code search and TranslateNextA.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "support/dict_text.h"
#include "support/string_dict_peer.h"
#include "text/string_dict.h"

namespace {

class Lookup : public ::testing::Test {
 protected:
  // Asserts that every given entry parses, so a test body starts from a full table.
  void Load(const std::vector<DictTextEntry>& entries) {
    ASSERT_EQ(dict.LoadFromTXTStringA(DictEntriesText(entries).c_str()), entries.size());
  }
  QXCStringDict dict;
};

TEST(TrimSpaces, ModesAndLengths) {
  char text[] = "  ab c  ";
  uint32_t length = 99;
  // Mode 0 returns a pointer past the two leading blanks and ends the text after 'c'. The inner
  // blank stays and length becomes 4.
  char* trimmed = TrimSpaces(text, 0, &length);
  EXPECT_STREQ(trimmed, "ab c");
  EXPECT_EQ(trimmed, text + 2);
  EXPECT_EQ(length, 4u);

  char moved[] = "\t ab  ";
  EXPECT_EQ(TrimSpaces(moved, 1, &length), moved);
  EXPECT_STREQ(moved, "\t ab");  // only 0x20 is blank
  EXPECT_EQ(length, 4u);

  char blanks[] = "   ";
  // All blanks: the start pointer comes back as an empty string with length 0.
  EXPECT_EQ(TrimSpaces(blanks, 0, &length), blanks);
  EXPECT_EQ(length, 0u);
  EXPECT_STREQ(blanks, "");

  char other[] = "x";
  // Mode 2 and a null text are refused with nullptr.
  EXPECT_EQ(TrimSpaces(other, 2, &length), nullptr);
  EXPECT_EQ(TrimSpaces(nullptr, 0, &length), nullptr);
}

TEST(CompareKey, UnsignedBytewiseWithPrefixFirst) {
  // Results are 1 for equal, 2 when the first key sorts first, and 3 when it sorts after. A
  // shorter prefix sorts first, and bytes compare unsigned, so 0xE4 follows 'z' (0x7A).
  EXPECT_EQ(CompareKey("abc", "abc"), 1);
  EXPECT_EQ(CompareKey("ab", "abc"), 2);
  EXPECT_EQ(CompareKey("abc", "ab"), 3);
  EXPECT_EQ(CompareKey("B", "a"), 2);          // case-sensitive: 'B' < 'a'
  EXPECT_EQ(CompareKey("\xE4\xB8\x80", "z"), 3);  // high bytes sort after ASCII
}

TEST_F(Lookup, KeyIsTrimmedOfBlanksButNotTabs) {
  Load({{"ID=0001A2B3h", "c", "r"}, {"ID=0001A2B4h", "c", "r"}});
  // The lookup key is trimmed of spaces, but the match is exact in both case and tabs.
  EXPECT_EQ(dict.FindEntryA("  ID=0001A2B3h "), &dict.Entries()[0]);
  EXPECT_EQ(dict.FindEntryA("\tID=0001A2B3h"), nullptr);
  EXPECT_EQ(dict.FindEntryA("id=0001a2b3h"), nullptr);
}

TEST_F(Lookup, PrefixMissesAndGivesItsInsertionPosition) {
  Load({{"ID=1", "c", "r"}, {"ID=123", "c", "r"}, {"ID=2", "c", "r"}});
  EXPECT_EQ(dict.FindEntryA("ID=12"), nullptr);
  // A miss returns the index where the key would be inserted. "ID=12" sorts between "ID=1" and
  // "ID=123", giving 1. "ID=3" sorts past every key, giving 3.
  EXPECT_EQ(StringDictPeer::FindIndexA(dict, "ID=12"), 1);
  EXPECT_EQ(StringDictPeer::FindIndexA(dict, "ID=3"), 3);
  EXPECT_EQ(StringDictPeer::FindIndexA(dict, "A"), 0);
  EXPECT_EQ(StringDictPeer::FindIndexA(dict, "ID=2"), 2);
  EXPECT_EQ(StringDictPeer::FindIndexA(dict, nullptr), -1);
}

TEST_F(Lookup, StoredTrailingBlankIsNeverFoundAndBlankKeyFindsOnlyEmpty) {
  Load({{"", "empty", "r"}, {"key ", "c", "r"}});
  // Lookup keys are trimmed, so "key " becomes "key", which never equals the stored "key ". Three
  // blanks trim to the empty key at index 0.
  EXPECT_EQ(dict.FindEntryA("key "), nullptr);
  EXPECT_EQ(dict.FindEntryA("key"), nullptr);
  EXPECT_EQ(dict.FindEntryA("   "), &dict.Entries()[0]);
}

TEST(LookupUnloaded, NeverLoadedGivesNullAndMinusOne) {
  QXCStringDict dict;
  EXPECT_EQ(dict.FindEntryA("a"), nullptr);
  EXPECT_EQ(StringDictPeer::FindIndexA(dict, "a"), -1);
  EXPECT_EQ(StringDictPeer::FindEntryByCode(dict, 1), nullptr);
}

TEST_F(Lookup, UnsortedEntriesMissKeysThatArePresent) {
  // The binary search assumes ascending keys. In this order it steers away from some keys that are
  // present.
  Load({{"d", "1", ""}, {"c", "2", ""}, {"b", "3", ""}, {"a", "4", ""}, {"e", "5", ""}});
  int missed = 0;
  for (const char* key : {"a", "b", "c", "d", "e"}) missed += dict.FindEntryA(key) == nullptr;
  EXPECT_GT(missed, 0);
  EXPECT_EQ(dict.FindEntryA("c"), nullptr);  // probes b, a, e: never reaches c
  EXPECT_NE(dict.FindEntryA("b"), nullptr);  // the middle probe is still found
}

TEST_F(Lookup, FindEntryByCodeReadsTheFirstFourBytesLittleEndian) {
  Load({{"ab", "short", ""}, {"\x01\x02\x03\x04", "four", ""}, {"\xff\xff\xff\x7f", "big", ""}});
  // The code is formed from the key's first four bytes, little-endian. "ab" gives 0x61 | 0x62 << 8
  // = 0x6261. "a" alone is absent, and reversed byte order misses.
  EXPECT_STREQ(StringDictPeer::FindEntryByCode(dict, 0x6261)->chi, "short");  // bytes past a short text count as 0
  EXPECT_STREQ(StringDictPeer::FindEntryByCode(dict, 0x04030201)->chi, "four");
  EXPECT_STREQ(StringDictPeer::FindEntryByCode(dict, 0x7FFFFFFF)->chi, "big");
  EXPECT_EQ(StringDictPeer::FindEntryByCode(dict, 0x61), nullptr);
  EXPECT_EQ(StringDictPeer::FindEntryByCode(dict, 0x01020304), nullptr);
}

TEST_F(Lookup, TranslateNextWorkedExample) {
  // Six double-byte GBK characters (12 bytes) for "Press any key".
  const std::string chi = "\xB0\xB4\xC8\xCE\xD2\xE2\xBC\xFC\xBC\xCC\xD0\xF8";
  Load({{"Press any key", chi, ""}, {"Zebra", "z", ""}});
  char out[64];
  // Progress is kept in the dictionary between calls. Pieces of "Press any key" take 6, then 4,
  // then the last 2 bytes of the 12. The result is 1 while pieces remain and 2 on the final piece,
  // which ends the run.
  EXPECT_EQ(StringDictPeer::TranslateNextA(dict, "Press", out, sizeof out), 1);
  EXPECT_EQ(std::string(out), chi.substr(0, 6));
  EXPECT_EQ(StringDictPeer::TranslateNextA(dict, "any", out, sizeof out), 1);
  EXPECT_EQ(std::string(out), chi.substr(6, 4));
  EXPECT_EQ(StringDictPeer::TranslateNextA(dict, "key", out, sizeof out), 2);
  EXPECT_EQ(std::string(out), chi.substr(10, 2));
  // Idle again: a fresh first piece starts over.
  EXPECT_EQ(StringDictPeer::TranslateNextA(dict, "Press", out, sizeof out), 1);
}

TEST_F(Lookup, TranslateNextRefusals) {
  Load({{"Press any key", "ABCDEFGHIJKL", ""}});
  char out[64];
  EXPECT_EQ(StringDictPeer::TranslateNextA(dict, "Press any key", out, sizeof out), 0);  // whole text: FindEntryA's job
  EXPECT_EQ(StringDictPeer::TranslateNextA(dict, "Press", out, sizeof out), 1);
  // A piece that does not continue the run returns 0 and resets, so the following "any" finds no
  // run to continue.
  EXPECT_EQ(StringDictPeer::TranslateNextA(dict, "other", out, sizeof out), 0);  // does not continue: reset
  EXPECT_EQ(StringDictPeer::TranslateNextA(dict, "any", out, sizeof out), 0);    // idle, and "any" starts nothing
  EXPECT_EQ(StringDictPeer::TranslateNextA(dict, "Press", out, 5), 0);           // stretch of 5 does not fit 5 bytes
  EXPECT_EQ(StringDictPeer::TranslateNextA(dict, nullptr, out, sizeof out), 0);
  EXPECT_EQ(StringDictPeer::TranslateNextA(dict, "Press", nullptr, 8), 0);
  EXPECT_EQ(StringDictPeer::TranslateNextA(dict, "Press", out, 0), 0);
}

}  // namespace

namespace {

// The search runs over a compact copy of the keys after a load and over the texts after an edit;
// both must probe alike, sorted or not, short keys or long.
TEST(LookupIndex, LoadedAndEditedDictionariesAnswerAlike) {
  // A fixed seed makes every round repeatable. Keys use only 'a' to 'c' with 1 to 24 letters, so
  // duplicates and shared prefixes are common.
  std::mt19937 random(1);
  for (int round = 0; round < 20; ++round) {
    std::vector<DictTextEntry> entries;
    for (int i = 0; i < 40; ++i) {
      std::string key(1 + random() % 24, 'a');
      for (char& c : key) c = static_cast<char>('a' + random() % 3);
      entries.push_back({key, "c", "r"});
    }
    if (round % 2 == 0) {
      std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.eng < b.eng; });
    }
    QXCStringDict indexed, plain;
    ASSERT_EQ(indexed.LoadFromTXTStringA(DictEntriesText(entries).c_str()), 40u);
    ASSERT_EQ(plain.LoadFromTXTStringA(DictEntriesText(entries).c_str()), 40u);
    // Rewriting entry 0 with its own key changes no key, so any difference in answers comes from
    // the search path alone.
    ASSERT_EQ(StringDictPeer::SetENGTextA(plain, 0, entries[0].eng.c_str()), 1);  // same key, but the index is gone
    for (int probe = 0; probe < 200; ++probe) {
      std::string key(1 + random() % 24, 'a');
      for (char& c : key) c = static_cast<char>('a' + random() % 3);
      // Every fourth probe uses a key that is present, so hits are tested as well as misses.
      if (probe % 4 == 0) key = entries[random() % 40].eng;
      ASSERT_EQ(StringDictPeer::FindIndexA(indexed, key.c_str()), StringDictPeer::FindIndexA(plain, key.c_str())) << key;
      const StringEntry* a = indexed.FindEntryA(key.c_str());
      const StringEntry* b = plain.FindEntryA(key.c_str());
      ASSERT_EQ(a == nullptr, b == nullptr) << key;
      if (a != nullptr) {
        // Both dictionaries must land on the same index, which matters when a key is duplicated.
        ASSERT_EQ(a - indexed.Entries(), b - plain.Entries());
      }
      if (round % 2 == 0 && probe % 4 == 0) {
        ASSERT_NE(a, nullptr) << key;  // sorted: every key found
      }
    }
  }
}

}  // namespace

namespace {

// The string fetch's number lookup must agree with FindEntryA on the formatted key for every table,
// including unsorted and duplicated ones, where the probe order decides what is found.
TEST(FindStringNumber, AgreesWithFindEntryAOnEveryTable) {
  std::mt19937 random(7);
  std::vector<std::vector<DictTextEntry>> tables;
  std::vector<DictTextEntry> sorted, shuffled, withOddKeys;
  // Keys exist only for multiples of 3 from 0 to 297, so probes of other numbers miss.
  for (uint32_t n = 0; n < 300; n += 3) sorted.push_back({DictKey(n), "c" + std::to_string(n), "r"});
  shuffled = sorted;
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  withOddKeys = sorted;
  // The odd keys add a duplicate of 30, a trailing-blank variant of 0x3C (60), a last key for
  // 0xFFFFFFFF placed after the sorted run, and a lower-case key.
  withOddKeys.insert(withOddKeys.begin() + 10, {DictKey(30), "duplicate", "r"});
  withOddKeys.insert(withOddKeys.begin() + 20, {"ID=0000003Ch ", "blank after", "r"});
  withOddKeys.push_back({"ID=FFFFFFFFh", "last", "r"});
  withOddKeys.push_back({"id=00000003h", "lower case", "r"});
  // The empty table is never loaded, so it also covers the never-loaded state.
  tables = {sorted, shuffled, withOddKeys, {}};

  for (const auto& entries : tables) {
    QXCStringDict dict;
    if (!entries.empty()) {
      ASSERT_EQ(dict.LoadFromTXTStringA(DictEntriesText(entries).c_str()), entries.size());
    }
    // Fixed probes cover present and absent numbers, the odd keys and large values. The random
    // ones below cover 0 to 319.
    for (uint32_t n : {0u, 1u, 3u, 30u, 60u, 297u, 298u, 0x10000u, 0xFFFFFFFFu, 0xABCDEF01u}) {
      char key[16];
      std::snprintf(key, sizeof key, "ID=%08Xh", n);
      EXPECT_EQ(dict.FindStringNumber(n), dict.FindEntryA(key)) << key;
    }
    for (uint32_t i = 0; i < 2000; ++i) {
      const uint32_t n = random() % 320;
      char key[16];
      std::snprintf(key, sizeof key, "ID=%08Xh", n);
      ASSERT_EQ(dict.FindStringNumber(n), dict.FindEntryA(key)) << key;
    }
  }
}

}  // namespace
