// The module's compact dictionary against the tools' full one loaded from the same file: the same
// files accepted and refused, the same count, and for every string number the entry FindEntryA
// finds ("ID=%08Xh"), with its room and its translation converted as the string fetch converts it,
// on sorted, unsorted and duplicated tables with keys of every kind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/content_in_pieces.h"
#include "support/dict_text.h"
#include "support/temp_dir.h"
#include "text/string_dict.h"
#include "text/translation_table.h"
#include "text/utf16_conversion.h"

namespace {

std::u16string Converted(const char* text) {
  std::u16string units(static_cast<size_t>(ConvertUtf8ToUtf16(text, nullptr, 0)), u'\0');
  if (!units.empty()) ConvertUtf8ToUtf16(text, &units[0], static_cast<int>(units.size()));
  return units;
}

// The numbers worth asking for: those of the table's "ID=%08Xh" keys, their neighbours, the ends
// of the range and a few at random.
std::vector<uint32_t> NumbersToAsk(const QXCStringDict& dict, std::mt19937& random) {
  std::vector<uint32_t> numbers = {0, 1, 0x7FFFFFFF, 0xFFFFFFFE, 0xFFFFFFFF};
  for (uint32_t i = 0; i < dict.Count(); ++i) {
    unsigned number;
    char tail;
    if (std::sscanf(dict.Entries()[i].eng, "ID=%8X%c", &number, &tail) == 2) {
      for (uint32_t n : {number - 1, number, number + 1}) numbers.push_back(n);
    }
  }
  for (int i = 0; i < 50; ++i) numbers.push_back(random() % 64);
  return numbers;
}

// Every entry and every lookup of the table as the full dictionary has it.
void ExpectSameAnswers(const QXCStringDict& dict, const TranslationTable& table, std::mt19937& random) {
  ASSERT_EQ(table.Count(), dict.Count());
  for (uint32_t i = 0; i < dict.Count(); ++i) {
    const StringEntry& entry = dict.Entries()[i];
    const TranslationTable::Translation translation = table.At(i);
    ASSERT_EQ(translation.room, entry.remarkLength) << i;
    ASSERT_EQ(std::u16string(translation.units, translation.unitCount), Converted(entry.chi)) << i;
  }
  for (uint32_t number : NumbersToAsk(dict, random)) {
    const StringEntry* entry = dict.FindEntryA(DictKey(number).c_str());
    TranslationTable::Translation translation;
    const bool found = table.FindStringNumber(number, &translation);
    ASSERT_EQ(found, entry != nullptr) << DictKey(number);
    if (found) {
      ASSERT_EQ(translation.index, static_cast<uint32_t>(entry - dict.Entries())) << DictKey(number);
    }
  }
}

// Both dictionaries loaded from `content` written to `path`, answering alike.
void ExpectSameAnswersOnFile(const std::string& path, const std::string& content, size_t entries,
                             std::mt19937& random) {
  WriteWholeFile(path, content);
  QXCStringDict dict;
  TranslationTable table;
  ASSERT_EQ(dict.LoadFromTXTFileA(path.c_str()), entries);
  ASSERT_EQ(table.LoadFromTXTFileA(path.c_str()), entries);
  ExpectSameAnswers(dict, table, random);
}

// A key of any kind: mostly "ID=%08Xh" over a few numbers (so duplicates come up), and the
// others a table may hold: lower-case digits, blanks, too few or many digits, other text, nothing,
// text after a NUL, bytes above ASCII.
std::string RandomKey(std::mt19937& random) {
  const uint32_t number = random() % 48;
  std::string key = DictKey(number);
  switch (random() % 12) {
    case 0: std::transform(key.begin() + 3, key.end() - 1, key.begin() + 3, ::tolower); break;
    case 1: key += ' '; break;
    case 2: key = ' ' + key; break;
    case 3: key.erase(4, 1); break;
    case 4: key.insert(3, "0"); break;
    case 5: key = "Hello"; break;
    case 6: key = ""; break;
    case 7: key += std::string("\0tail", 5); break;
    case 8: key = "ID=\xE4\xB8\xAD"; break;
    case 9: key = "ID=" + std::to_string(number) + "h"; break;
    default: break;
  }
  return key;
}

// A translation of any kind: Chinese, ASCII, nothing, broken UTF-8, a character outside the BMP,
// a NUL that ends what the fetch converts, several lines.
std::string RandomText(std::mt19937& random) {
  static const char* const kPieces[] = {"翻", "译", "A", " ", "\xF0\x9F\x98\x80", "\xE4\xB8", "\xFF", "\r\n"};
  std::string text;
  const int pieces = static_cast<int>(random() % 8);
  for (int i = 0; i < pieces; ++i) {
    const uint32_t which = random() % 9;
    if (which == 8) {
      text += '\0';
    } else {
      text += kPieces[which];
    }
  }
  return text;
}

std::vector<DictTextEntry> RandomTable(std::mt19937& random, bool sorted) {
  std::vector<DictTextEntry> entries(1 + random() % 40);
  for (DictTextEntry& entry : entries) {
    entry = {RandomKey(random), RandomText(random), std::string(random() % 30, 'r')};
  }
  if (sorted) {
    // In the order the lookups compare keys: the bytes up to the first NUL.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const DictTextEntry& a, const DictTextEntry& b) { return std::strcmp(a.eng.c_str(), b.eng.c_str()) < 0; });
  }
  return entries;
}

TEST(TranslationTable, AnswersAsTheFullDictionaryOnEveryTable) {
  std::mt19937 random(23);
  TempDir dir;
  const std::string path = dir.File("QX_Dat.d12");
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const std::vector<DictTextEntry> entries = RandomTable(random, round % 3 != 0);
    ExpectSameAnswersOnFile(path, DictFileText(entries), entries.size(), random);
  }
}

// Sorted tables in which every number is found, and duplicates, where the probe order picks one.
TEST(TranslationTable, FindsWhatTheProbesOfTheFullDictionaryFind) {
  std::mt19937 random(5);
  TempDir dir;
  const std::string path = dir.File("QX_Dat.d12");
  std::vector<DictTextEntry> sorted;
  for (uint32_t n = 0; n < 3000; n += 3) sorted.push_back({DictKey(n), "译" + std::to_string(n), std::string(n % 7, 'r')});
  std::vector<DictTextEntry> duplicated = sorted;
  for (int i = 0; i < 200; ++i) {
    const size_t at = random() % duplicated.size();
    duplicated.insert(duplicated.begin() + at, {duplicated[at].eng, "duplicate", "r"});
  }
  std::vector<DictTextEntry> shuffled = sorted;
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  for (const auto& entries : {sorted, duplicated, shuffled}) {
    ExpectSameAnswersOnFile(path, DictFileText(entries), entries.size(), random);
  }
  TranslationTable table;
  WriteWholeFile(path, DictFileText(sorted));
  ASSERT_EQ(table.LoadFromTXTFileA(path.c_str()), sorted.size());
  TranslationTable::Translation translation;
  ASSERT_TRUE(table.FindStringNumber(2997, &translation));
  EXPECT_EQ(std::u16string(translation.units), u"译2997");
  EXPECT_EQ(translation.unitCount, 6u);
  EXPECT_EQ(translation.room, 2997u % 7);
  EXPECT_FALSE(table.FindStringNumber(2998, &translation));
}

// The file is read in pieces of 64 KiB: a keyword, a line end or a text split between two pieces
// changes nothing.
TEST(TranslationTable, KeywordsSplitBetweenPiecesChangeNothing) {
  std::vector<DictTextEntry> entries;
  for (uint32_t n = 0; n < 600; ++n) entries.push_back({DictKey(n), "翻译" + std::to_string(n), "Source text"});
  const std::string content = DictFileText(entries);
  ASSERT_GT(content.size(), TranslationTable::kPieceSize + 1000);
  std::mt19937 random(11);
  TempDir dir;
  const std::string path = dir.File("QX_Dat.d12");
  for (const char* keyword : {"\r\nqadmo_res_No.", "qadmo_res_ENG_Start\r\n", "qadmo_res_ENG_End\r\n",
                              "qadmo_res_CHI_Start\r\n", "qadmo_res_CHI_End\r\n", "qadmo_res_Remark00_Start\r\n",
                              "qadmo_res_Remark00_End\r\n"}) {
    // Shifted by a header of ignored bytes, the keyword's last occurrence before the piece boundary
    // starts 0 to its whole length before it.
    const size_t length = std::strlen(keyword);
    const size_t at = content.rfind(keyword, TranslationTable::kPieceSize - 64);
    for (size_t before = 0; before <= length; ++before) {
      SCOPED_TRACE(std::string(keyword) + std::to_string(before));
      const std::string shifted = std::string(TranslationTable::kPieceSize - before - at, 'x') + content;
      ExpectSameAnswersOnFile(path, shifted, entries.size(), random);
    }
  }
}

TEST(TranslationTable, RefusesWhatTheFullDictionaryRefuses) {
  TempDir dir;
  const std::string good = DictFileText({{"ID=00000001h", "一", "one"}});
  const std::string two = DictFileText({{"ID=00000001h", "一", "one"}, {"ID=00000002h", "二", "two"}});
  struct Case {
    const char* what;
    std::string content;
    bool keepsPrevious;  // refused before anything was read
  };
  const Case cases[] = {
      {"empty", "", true},
      {"no marker", "text without entries\r\n", false},
      {"ENG end keyword missing", two.substr(0, two.rfind("qadmo_res_ENG_End")), false},
      {"Remark00 end keyword missing", two.substr(0, two.rfind("qadmo_res_Remark00_End")), false},
      {"CHI start keyword missing",
       two.substr(0, two.rfind("qadmo_res_CHI_Start")) + two.substr(two.rfind("qadmo_res_CHI_End")), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Write("bad.d12", c.content);
    QXCStringDict dict;
    TranslationTable table;
    ASSERT_EQ(dict.LoadFromTXTFileA(dir.Write("good.d12", good).c_str()), 1u);
    ASSERT_EQ(table.LoadFromTXTFileA(dir.File("good.d12").c_str()), 1u);
    EXPECT_EQ(dict.LoadFromTXTFileA(path.c_str()), 0u);
    EXPECT_EQ(table.LoadFromTXTFileA(path.c_str()), 0u);
    EXPECT_EQ(dict.Count(), c.keepsPrevious ? 1u : 0u);
    EXPECT_EQ(table.Count(), c.keepsPrevious ? 1u : 0u);
    TranslationTable::Translation translation;
    EXPECT_EQ(table.FindStringNumber(1, &translation), c.keepsPrevious);
  }
  TranslationTable table;
  EXPECT_EQ(table.LoadFromTXTFileA(dir.File("missing.d12").c_str()), 0u);
  EXPECT_EQ(table.LoadFromTXTFileA(nullptr), 0u);
  EXPECT_EQ(table.LoadFromTXTFileA(dir.path().c_str()), 0u);  // a folder
  // A bare name is looked for in the current folder.
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  EXPECT_EQ(table.LoadFromTXTFileA("good.d12"), 1u);
  ASSERT_EQ(chdir(previous), 0);
}

TEST(TranslationTable, SizeLimitIsTheFullDictionarys) {
  TempDir dir;
  const std::string entry = DictEntriesText({{"ID=00000001h", "一", "one"}});
  for (const auto& [size, expected] : {std::pair<uint64_t, uint32_t>{QXCStringDict::kMaxFileSize, 1},
                                       {QXCStringDict::kMaxFileSize + 1ull, 0}}) {
    SCOPED_TRACE(size);
    const std::string path = dir.Write("big.d12", entry);  // sparse: zero bytes after the entry
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
    TranslationTable table;
    ASSERT_EQ(table.LoadFromTXTFileA(dir.Write("old.d12", DictEntriesText({{"ID=00000002h", "o", "o"}})).c_str()), 1u);
    EXPECT_EQ(table.LoadFromTXTFileA(path.c_str()), expected);
    TranslationTable::Translation translation;
    EXPECT_TRUE(table.FindStringNumber(expected ? 1 : 2, &translation));
  }
}

// The glyph pre-load sees every CHI and Remark00 text while the table reads them, in table order,
// an entry's CHI text first, as the full dictionary holds them.
TEST(TranslationTable, VisitorSeesEveryTranslationAndRemarkInOrder) {
  struct Texts : DictTextVisitor {
    std::vector<std::string> seen;
    void Visit(const char* text, uint32_t length) noexcept override { seen.emplace_back(text, length); }
  } visitor;
  std::mt19937 random(3);
  const std::vector<DictTextEntry> entries = RandomTable(random, false);
  TempDir dir;
  const std::string path = dir.Write("QX_Dat.d12", DictFileText(entries));
  QXCStringDict dict;
  TranslationTable table;
  ASSERT_EQ(dict.LoadFromTXTFileA(path.c_str()), entries.size());
  ASSERT_EQ(table.LoadFromTXTFileA(path.c_str(), &visitor), entries.size());
  std::vector<std::string> expected;
  for (uint32_t i = 0; i < dict.Count(); ++i) {
    expected.emplace_back(dict.Entries()[i].chi, dict.Entries()[i].chiLength);
    expected.emplace_back(dict.Entries()[i].remark, dict.Entries()[i].remarkLength);
  }
  EXPECT_EQ(visitor.seen, expected);
}

// The host's conversion keeps the contract of the platform's: units with the terminator, the
// first NUL ends the text, nothing written past the room.
TEST(Utf16Conversion, PortableDecoderMendsBrokenUtf8ByTheUnicodePractice) {
  struct Case {
    const char* text;
    std::u16string units;
  };
  const Case cases[] = {
      {"", std::u16string(1, u'\0')},
      {"A\xE4\xB8\xAD", std::u16string(u"A\u4E2D") + u'\0'},
      {"\xF0\x9F\x98\x80", std::u16string(u"\xD83D\xDE00") + u'\0'},
      {"\xE4\xB8" "A", std::u16string(u"\xFFFD" u"A") + u'\0'},          // a sequence cut short: one
      {"\xC0\xAF", std::u16string(u"\xFFFD\xFFFD") + u'\0'},              // overlong: each byte
      {"\xED\xA0\x80", std::u16string(u"\xFFFD\xFFFD\xFFFD") + u'\0'},    // a surrogate: each byte
      {"\xF4\x90\x80\x80", std::u16string(4, u'\xFFFD') + u'\0'},         // above U+10FFFF
      {"\xF0\x9F\x98", std::u16string(u"\xFFFD") + u'\0'},
      {"\xFF\x80", std::u16string(u"\xFFFD\xFFFD") + u'\0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Converted(c.text), c.units);
  }
  char16_t out[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(ConvertUtf8ToUtf16("abcd", out, 4), 0);  // no room for the terminator
  EXPECT_EQ(ConvertUtf8ToUtf16("abc", out, 4), 4);
  EXPECT_EQ(std::u16string(out, 4), std::u16string(u"abc") + u'\0');
}

}  // namespace
