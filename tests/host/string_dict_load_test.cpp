// Loading the dictionary: text-resource content, files, the binary format and reload.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "support/dict_text.h"
#include "support/temp_dir.h"
#include "support/string_dict_peer.h"
#include "text/string_dict.h"

namespace {

// Builds the string from the pointer and an exact length, so an embedded NUL or a missing
// terminator cannot shorten the comparison; ExpectEntry checks the terminator separately.
std::string Text(const char* pointer, uint32_t length) { return std::string(pointer, length); }

// Checks each of the three texts two ways: by its stored length, and as a C string whose byte at
// index length is NUL. An entry's texts must pass both checks.
void ExpectEntry(const StringEntry& entry, const std::string& eng, const std::string& chi, const std::string& remark) {
  EXPECT_EQ(Text(entry.eng, entry.engLength), eng);
  EXPECT_EQ(Text(entry.chi, entry.chiLength), chi);
  EXPECT_EQ(Text(entry.remark, entry.remarkLength), remark);
  // Each text is terminated right after its length.
  EXPECT_EQ(entry.eng[entry.engLength], '\0');
  EXPECT_EQ(entry.chi[entry.chiLength], '\0');
  EXPECT_EQ(entry.remark[entry.remarkLength], '\0');
}

// One entry in the marker layout. A CR LF comes before the qadmo_res_No. marker and another
// follows the last keyword. Tests drop the first with substr(2) and the last with size() - 2.
const std::string kOneEntry =
    "\r\nqadmo_res_No.00000000\r\nqadmo_res_ENG_Start\r\nID=00000001h\r\nqadmo_res_ENG_End\r\n"
    "qadmo_res_CHI_Start\r\n你好\r\nqadmo_res_CHI_End\r\nqadmo_res_Remark00_Start\r\nHello\r\n"
    "qadmo_res_Remark00_End\r\n";

// DictFileText builds a whole file. The second entry's Chinese text carries an inner CR LF, and
// the third entry has empty texts.
TEST(StringDictLoad, SavedLayoutLoadsEveryEntryInFileOrder) {
  QXCStringDict dict;
  const std::string text =
      DictFileText({{"ID=00000001h", "一", "one"}, {"ID=00000002h", "二\r\n第二行", "two"}, {"ID=00000003h", "", ""}});
  ASSERT_EQ(dict.LoadFromTXTStringA(text.c_str()), 3u);
  EXPECT_EQ(dict.Count(), 3u);
  ExpectEntry(dict.Entries()[0], "ID=00000001h", "一", "one");
  ExpectEntry(dict.Entries()[1], "ID=00000002h", "二\r\n第二行", "two");  // inner CR LF kept
  ExpectEntry(dict.Entries()[2], "ID=00000003h", "", "");
  // Text size, capacity and used bytes all equal the input length, so the load keeps exactly the
  // content's bytes in its text storage.
  EXPECT_EQ(dict.TextSize(), text.size());
  EXPECT_EQ(StringDictPeer::TextCapacity(dict), text.size());
  EXPECT_EQ(StringDictPeer::TextUsed(dict), text.size());
  // A load from memory leaves the stored path empty. The reload tests below depend on this.
  EXPECT_STREQ(StringDictPeer::Path(dict), "");
}

// A file that starts with its first entry, as a person writes one, keeps that entry: before the
// marker at the very start began an entry too, a one-entry file failed and a longer one silently
// lost its first entry. Elsewhere the marker still needs the line end before it.
TEST(StringDictLoad, MarkerAtTheVeryStartBeginsAnEntry) {
  QXCStringDict dict;
  // With the leading CR LF the marker follows a line end. The next call skips those two bytes, so
  // the marker becomes byte 0 of the content.
  EXPECT_EQ(dict.LoadFromTXTStringA(kOneEntry.c_str()), 1u);
  ASSERT_EQ(dict.LoadFromTXTStringA(kOneEntry.c_str() + 2), 1u);
  ExpectEntry(dict.Entries()[0], "ID=00000001h", "你好", "Hello");

  const std::string two = DictEntriesText({{"ID=00000001h", "一", "one"}, {"ID=00000002h", "二", "two"}});
  // Guards the offset used below: DictEntriesText must start with CR LF for two.c_str() + 2 to put
  // the marker first.
  ASSERT_EQ(two.compare(0, 2, "\r\n"), 0);
  ASSERT_EQ(dict.LoadFromTXTStringA(two.c_str() + 2), 2u);
  ExpectEntry(dict.Entries()[0], "ID=00000001h", "一", "one");
  ExpectEntry(dict.Entries()[1], "ID=00000002h", "二", "two");

  TempDir dir;
  // The same start-of-content case, read through a file. dir.Write returns the path it wrote.
  ASSERT_EQ(dict.LoadFromTXTFileA(dir.Write("first.d12", two.substr(2)).c_str()), 2u);
  ExpectEntry(dict.Entries()[0], "ID=00000001h", "一", "one");

  // Anywhere else, and after anything but a line end, the keyword is no marker.
  for (const std::string& prefix : {std::string(" "), std::string("\xEF\xBB\xBF"), std::string("\n")}) {
    // A space, three high bytes, or a bare LF before the marker each give zero entries.
    EXPECT_EQ(dict.LoadFromTXTStringA((prefix + kOneEntry.substr(2)).c_str()), 0u) << prefix;
  }
}

// Renumbers the first marker to 5 and the second to 2, so two markers carry the same number and
// the numbers are out of order. The load still yields three entries in file order.
TEST(StringDictLoad, IndexDigitsAreIgnored) {
  std::string text = DictEntriesText({{"a", "1", "x"}, {"b", "2", "y"}, {"c", "3", "z"}});
  for (auto [from, to] : {std::pair{"No.00000000", "No.00000005"}, {"No.00000001", "No.00000002"}}) {
    text.replace(text.find(from), std::strlen(from), to);
  }
  QXCStringDict dict;
  ASSERT_EQ(dict.LoadFromTXTStringA(text.c_str()), 3u);
  ExpectEntry(dict.Entries()[2], "c", "3", "z");
}

TEST(StringDictLoad, EmptyTextInBothForms) {
  QXCStringDict dict;
  // The writer's form: Start line, empty line, End line.
  std::string text = DictEntriesText({{"", "c", "r"}});
  ASSERT_EQ(dict.LoadFromTXTStringA(text.c_str()), 1u);
  ExpectEntry(dict.Entries()[0], "", "c", "r");
  // The End keyword right after the Start line.
  text.replace(text.find("ENG_Start\r\n\r\n"), 13, "ENG_Start\r\n");
  ASSERT_EQ(dict.LoadFromTXTStringA(text.c_str()), 1u);
  ExpectEntry(dict.Entries()[0], "", "c", "r");
}

// Each value replaces "PLACEHOLDER\r\n" (13 bytes), so the Chinese text runs straight into its End
// keyword with no CR LF of its own. The text keeps every byte, including a lone LF, and the second
// entry is unaffected.
TEST(StringDictLoad, TextWithoutCrLfBeforeEndKeepsAllBytesAndNothingElseChanges) {
  for (const std::string chi : {"x", "ab", "abc", "\n"}) {
    SCOPED_TRACE(chi);
    std::string text = DictEntriesText({{"k1", "PLACEHOLDER", "r1"}, {"k2", "c2", "r2"}});
    text.replace(text.find("PLACEHOLDER\r\n"), 13, chi);
    QXCStringDict dict;
    ASSERT_EQ(dict.LoadFromTXTStringA(text.c_str()), 2u);
    ExpectEntry(dict.Entries()[0], "k1", chi, "r1");
    ExpectEntry(dict.Entries()[1], "k2", "c2", "r2");
  }
}

TEST(StringDictLoad, LastEntryWithoutFinalCrLfLoads) {
  // Cuts the final CR LF after qadmo_res_Remark00_End, so the content ends on the keyword itself.
  std::string text = kOneEntry.substr(0, kOneEntry.size() - 2);
  QXCStringDict dict;
  ASSERT_EQ(dict.LoadFromTXTStringA(text.c_str()), 1u);
  ExpectEntry(dict.Entries()[0], "ID=00000001h", "你好", "Hello");
}

TEST(StringDictLoad, MissingKeywordsFailWithTheirMessageAndEntryIndex) {
  struct Case {
    const char* keyword;
    DictFormatError error;
  };
  const Case cases[] = {
      {"qadmo_res_ENG_Start", DictFormatError::kEngStartMissing},
      {"qadmo_res_ENG_End", DictFormatError::kEngEndMissing},
      {"qadmo_res_CHI_Start", DictFormatError::kChiStartMissing},
      {"qadmo_res_CHI_End", DictFormatError::kChiEndMissing},
      {"qadmo_res_Remark00_Start", DictFormatError::kRemarkStartMissing},
      {"qadmo_res_Remark00_End", DictFormatError::kRemarkEndMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    // Break the keyword in the last of three entries, so the earlier entries parse first.
    std::string text = DictEntriesText({{"a", "1", "x"}, {"b", "2", "y"}, {"c", "3", "z"}});
    const size_t at = text.rfind(c.keyword);
    // Overwrites the first byte of the keyword's last occurrence, so that keyword goes
    // unrecognised only in the third entry.
    text[at] = 'Q';
    QXCStringDict dict;
    // Loads one "old" entry first. The failed parse below must leave none of it behind, unlike the
    // refused inputs tested further down.
    ASSERT_EQ(dict.LoadFromTXTStringA(DictEntriesText({{"old", "old", "old"}}).c_str()), 1u);
    EXPECT_EQ(dict.LoadFromTXTStringA(text.c_str()), 0u);
    EXPECT_EQ(dict.Count(), 0u);  // the previous content was released before parsing
    EXPECT_EQ(dict.FindEntryA("old"), nullptr);
    EXPECT_EQ(dict.LastFormatError(), c.error);
    // The failing entry is reported by its zero-based index: 2 is the third entry.
    EXPECT_EQ(dict.LastFormatErrorEntry(), 2u);
    // Every message carries a %d slot for the entry number.
    EXPECT_NE(std::strstr(DictFormatErrorMessage(c.error), "第%d个资源"), nullptr);
  }
}

TEST(StringDictLoad, MissingChiBlockBorrowsTheNextEntrysOrFails) {
  auto withoutChi = [](std::string text, size_t which) {
    size_t begin = 0;
    // Finds occurrence which + 1 of CHI_Start. The search starts at begin + 1, which is safe
    // because the text opens with CR LF. The block is erased through "qadmo_res_CHI_End\r\n",
    // which is 19 bytes.
    for (size_t i = 0; i <= which; ++i) begin = text.find("qadmo_res_CHI_Start", begin + 1);
    const size_t end = text.find("qadmo_res_CHI_End\r\n", begin) + 19;
    return text.erase(begin, end - begin);
  };
  QXCStringDict dict;
  // The first entry takes the second entry's CHI and Remark00 blocks; the second is swallowed.
  EXPECT_EQ(dict.LoadFromTXTStringA(withoutChi(DictEntriesText({{"a", "1", "x"}, {"b", "2", "y"}}), 0).c_str()), 1u);
  // With entry 0's CHI block gone, its parse reads entry 1's CHI text "2". The count drops from 2
  // to 1.
  EXPECT_STREQ(dict.Entries()[0].chi, "2");
  // In the last entry there is nothing to borrow.
  EXPECT_EQ(dict.LoadFromTXTStringA(withoutChi(DictEntriesText({{"a", "1", "x"}, {"b", "2", "y"}}), 1).c_str()), 0u);
  // A format error here also empties the dictionary.
  EXPECT_EQ(dict.LastFormatError(), DictFormatError::kChiStartMissing);
  EXPECT_EQ(dict.Count(), 0u);
}

TEST(StringDictLoad, MarkerInsideATextOnlyEnlargesTheStorage) {
  QXCStringDict dict;
  const std::string text = DictEntriesText({{"a", "line\r\nqadmo_res_No.99", "x"}, {"b", "2", "y"}});
  ASSERT_EQ(dict.LoadFromTXTStringA(text.c_str()), 2u);
  // The CR LF plus marker inside the first text is counted when storage is sized, giving room for
  // 3 entries. The parse still yields 2 entries and keeps that text whole.
  EXPECT_EQ(StringDictPeer::EntryCapacity(dict), 3u);
  ExpectEntry(dict.Entries()[0], "a", "line\r\nqadmo_res_No.99", "x");
}

TEST(StringDictLoad, RefusedInputKeepsThePreviousContent) {
  QXCStringDict dict;
  ASSERT_EQ(dict.LoadFromTXTStringA(kOneEntry.c_str()), 1u);
  // A null pointer, an empty string, a missing file and an empty file are each refused with 0. The
  // one entry loaded before them is kept, as the checks at the end show.
  EXPECT_EQ(dict.LoadFromTXTStringA(nullptr), 0u);
  EXPECT_EQ(dict.LoadFromTXTStringA(""), 0u);
  TempDir dir;
  EXPECT_EQ(dict.LoadFromTXTFileA(dir.File("missing.d12").c_str()), 0u);
  WriteWholeFile(dir.File("empty.d12"), "");
  EXPECT_EQ(dict.LoadFromTXTFileA(dir.File("empty.d12").c_str()), 0u);
  EXPECT_EQ(dict.Count(), 1u);
  EXPECT_NE(dict.FindEntryA("ID=00000001h"), nullptr);
}

TEST(StringDictLoad, SizeLimitIsTwoHundredMillionBytes) {
  TempDir dir;
  // Sparse files: the entry at the start, zero bytes after it.
  for (const auto& [size, expected] : {std::pair<uint64_t, uint32_t>{200000000, 1}, {200000001, 0}}) {
    SCOPED_TRACE(size);
    const std::string path = dir.File("big.d12");
    WriteWholeFile(path, kOneEntry);
    // truncate extends the file with zero bytes up to the exact size, so the limit is tested at
    // 200000000 bytes and one byte past it.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
    QXCStringDict dict;
    ASSERT_EQ(dict.LoadFromTXTStringA(DictEntriesText({{"old", "o", "o"}}).c_str()), 1u);
    EXPECT_EQ(dict.LoadFromTXTFileA(path.c_str()), expected);
    // At the limit the new entry replaces "old". One byte over, the refusal keeps "old".
    EXPECT_NE(dict.FindEntryA(expected ? "ID=00000001h" : "old"), nullptr);
  }
}

TEST(StringDictLoad, BareNameIsResolvedAgainstTheCurrentFolderAndReloadReadsItAgain) {
  TempDir dir;
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  // The cwd is switched so that the bare name resolves inside the temp dir. It is restored before
  // the function leaves.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  WriteWholeFile(dir.File("QX_Dat.d12"), kOneEntry);
  QXCStringDict dict;
  EXPECT_EQ(dict.LoadFromTXTFileA("QX_Dat.d12"), 1u);
  // The stored path is the bare name joined to the current folder, not the name as given.
  EXPECT_EQ(std::string(StringDictPeer::Path(dict)), dir.File("QX_Dat.d12"));

  WriteWholeFile(dir.File("QX_Dat.d12"), DictFileText({{"a", "1", "x"}, {"b", "2", "y"}}));
  // The reload reads the stored path again and picks up the rewritten two-entry file.
  EXPECT_EQ(StringDictPeer::ReloadTXTFileA(dict), 2u);
  ASSERT_EQ(chdir(previous), 0);

  // After a load from memory the stored path is empty: a reload fails and leaves it empty.
  ASSERT_EQ(dict.LoadFromTXTStringA(kOneEntry.c_str()), 1u);
  EXPECT_EQ(StringDictPeer::ReloadTXTFileA(dict), 0u);
  // This failed reload empties the dictionary, which differs from the refused loads above that
  // keep content.
  EXPECT_EQ(dict.Count(), 0u);
}

TEST(StringDictLoad, PathThatDoesNotFitIsRefused) {
  QXCStringDict dict;
  ASSERT_EQ(dict.LoadFromTXTStringA(kOneEntry.c_str()), 1u);
  const std::string longPath = "/tmp/" + std::string(300, 'a') + "/QX_Dat.d12";
  // One 300-byte path component makes the path too long. The load returns 0 and the existing entry
  // stays.
  EXPECT_EQ(dict.LoadFromTXTFileA(longPath.c_str()), 0u);
  EXPECT_EQ(dict.Count(), 1u);
}

// --- binary dictionary -------------------------------------------------------------------

void Put32(std::string& out, uint32_t value) {
  // Appends little-endian: 0x01020304 becomes bytes 04 03 02 01.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Builds a binary dictionary; records are (engOffset, chiOffset, remarkOffset, lengths...).
std::string BinaryFile(uint32_t format, const std::vector<std::array<uint32_t, 6>>& records, const std::string& blob,
                       int64_t countOverride = -1) {
  std::string out;
  Put32(out, format);
  // Header is format then count, 8 bytes. countOverride lets the header claim a count that the
  // records do not match.
  Put32(out, countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(records.size()));
  for (const auto& record : records) {
    for (uint32_t word : record) Put32(out, word);
  }
  // Each record is 24 bytes. The blob follows the records, and record offsets count from the
  // blob's first byte, not from the file start.
  return out + blob;
}

TEST(StringDictLoad, BinaryFileLoadsOffsetsAsTexts) {
  TempDir dir;
  // Each text is stored with its NUL: "ID=1" takes 5 bytes, "一" 4, "one" 4. So the offsets are 0,
  // 5, 9, then 13, 18, 22, and the lengths 4, 3, 3 exclude the NUL.
  const std::string blob = std::string("ID=1", 5) + std::string("一", 4) + std::string("one", 4) +
                           std::string("ID=2", 5) + std::string("二", 4) + std::string("two", 4);
  WriteWholeFile(dir.File("d.bin"), BinaryFile(1, {{0, 5, 9, 4, 3, 3}, {13, 18, 22, 4, 3, 3}}, blob));
  QXCStringDict dict;
  ASSERT_EQ(dict.LoadFromBINFileA(dir.File("d.bin").c_str()), 2u);
  ExpectEntry(dict.Entries()[0], "ID=1", "一", "one");
  ExpectEntry(dict.Entries()[1], "ID=2", "二", "two");
  EXPECT_NE(dict.FindEntryA("ID=2"), nullptr);
  // A text-resource reload of the binary file finds no marker.
  EXPECT_EQ(StringDictPeer::ReloadTXTFileA(dict), 0u);
}

TEST(StringDictLoad, BinaryFileThatPointsOutsideItsBlobIsRejected) {
  TempDir dir;
  // An 8-byte blob, so any offset or end past 8 is outside it.
  const std::string blob("abc\0def\0", 8);
  struct Case {
    const char* name;
    std::string file;
  };
  // "length past blob" ends at 4 + 5 = 9. With the length 0xFFFFFFFF, 4 + length wraps to 3 in 32
  // bits. A count of 0x0AAAAAAB times 24 record bytes is 0x100000008, which truncates to 8.
  const Case cases[] = {
      {"format 2", BinaryFile(2, {{0, 4, 4, 3, 3, 3}}, blob)},
      {"offset past blob", BinaryFile(1, {{0, 9, 4, 3, 3, 3}}, blob)},
      {"length past blob", BinaryFile(1, {{0, 4, 4, 3, 5, 3}}, blob)},
      {"offset+length wraps", BinaryFile(1, {{0, 4, 4, 3, 0xFFFFFFFFu, 3}}, blob)},
      {"count larger than the file", BinaryFile(1, {{0, 4, 4, 3, 3, 3}}, blob, 1000)},
      {"count that overflows 32 bits", BinaryFile(1, {{0, 4, 4, 3, 3, 3}}, blob, 0x0AAAAAABu)},
      {"zero entries", BinaryFile(1, {}, blob)},
      {"header only", std::string("\1\0\0\0", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(dir.File("d.bin"), c.file);
    QXCStringDict dict;
    EXPECT_EQ(dict.LoadFromBINFileA(dir.File("d.bin").c_str()), 0u);
    EXPECT_EQ(dict.Count(), 0u);
    // Every rejection leaves the dictionary empty, with no partly loaded entry.
    EXPECT_EQ(dict.FindEntryA("abc"), nullptr);
  }
}

}  // namespace
