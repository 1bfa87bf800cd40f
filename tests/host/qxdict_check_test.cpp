// qxdict check, run as a program on generated dictionaries: each kind of finding, the load
// failures, the exit status and the JSON form.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "run_qxdict.h"
#include "support/dict_text.h"
#include "support/temp_dir.h"
#include "text/string_dict.h"

namespace {

// Each test gets its own TempDir, so files from one test never reach another; Write returns the
// full path of the file it made, which the tests pass straight to RunQxdict.
class QxdictCheckTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& content) { return dir_.Write(name, content); }
  // Every call writes the same name, QX_Dat.d12, so in a loop each dictionary replaces the one
  // before it before check reads it.
  std::string WriteEntries(const std::vector<DictTextEntry>& entries) {
    return Write("QX_Dat.d12", DictFileText(entries));
  }
  TempDir dir_;
};

const char kChinese[] = "\xE4\xBD\xA0\xE5\xA5\xBD";  // two characters, 6 bytes

// The output is compared whole, so any finding at all, a note included, fails this test: both
// Remark00 texts are longer in bytes than the 3 UTF-16 units kChinese needs with its terminator,
// and the keys ascend.
TEST_F(QxdictCheckTest, CleanSortedFilePassesWithSummary) {
  const std::string path = WriteEntries({{DictKey(1), kChinese, "Hello"}, {DictKey(0x5D118), kChinese, "Substitute"}});
  const ToolRun run = RunQxdict({"check", path});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "1 file, 2 entries: 0 errors, 0 notes\n");
}

// One dictionary per fault; the finding must name the entry, the key and the fault.
TEST_F(QxdictCheckTest, EachFaultIsReportedOnItsEntry) {
  // status is the expected exit status: a case whose only finding is a note expects 0, every other
  // case 1.
  struct Case {
    const char* what;
    std::vector<DictTextEntry> entries;
    std::string expectedLine;  // a substring of the report
    int status;
  };
  const std::string ok = "Hello there";
  // Out of order: keys 1, 3, 2, 4 put key 2 at entry 2 right after key 3 at entry 1. Budget:
  // kChinese is 2 UTF-16 units plus the terminator, 3, against "abc" at 3 bytes, so the note case
  // sits exactly on the limit. The emoji is one code point but 2 UTF-16 units, plus the
  // terminator, 3.
  const std::vector<Case> cases = {
      {"pair out of order, and the key the search then misses",
       {{DictKey(1), kChinese, ok}, {DictKey(3), kChinese, ok}, {DictKey(2), kChinese, ok}, {DictKey(4), kChinese, ok}},
       "entry 2 (ID=00000002h): out of order: sorts before the previous entry 1 (ID=00000003h)",
       1},
      {"an unfindable key is named as such",
       {{DictKey(5), kChinese, ok}, {DictKey(1), kChinese, ok}, {DictKey(6), kChinese, ok}},
       "entry 0 (ID=00000005h): the module's binary search does not find this key",
       1},
      {"duplicate key, with the entry the module shows",
       {{DictKey(1), kChinese, ok}, {DictKey(2), kChinese, ok}, {DictKey(2), "x", ok}},
       "entry 2 (ID=00000002h): duplicate key, also at entry 1; the module finds entry",
       1},
      {"lower-case hex key", {{"ID=0005d118h", kChinese, ok}},
       "entry 0 (ID=0005d118h): key must be written ID=0005D118h (ID=, upper-case hexadecimal digits, h)", 1},
      {"key with a trailing blank", {{"ID=00000001h ", kChinese, ok}}, "key is not of the form", 1},
      {"CHI not UTF-8", {{DictKey(1), "ab\xC3(", ok}}, "CHI text is not valid UTF-8 (byte offset 2)", 1},
      {"Remark00 not UTF-8", {{DictKey(1), kChinese, "\xE4\xBD"}}, "Remark00 text is not valid UTF-8 (byte offset 0)", 1},
      {"overlong UTF-8 is not UTF-8", {{DictKey(1), "\xC0\xAF", ok}}, "CHI text is not valid UTF-8", 1},
      {"characters outside code page 936",
       {{DictKey(1), "\xC3\xB1\xF0\x9F\x98\x80", ok}},  // n with tilde, an emoji
       "code page 936 cannot show (drawn as \"?\"): U+00F1, U+1F600",
       1},
      {"translation as long as the Remark00 budget is a note only",
       {{DictKey(1), kChinese, "abc"}},  // 3 units with terminator, 3 bytes
       "entry 0 (ID=00000001h): note: too long for the game's room for this string (it needs 3 UTF-16 units with "
       "the terminator; the room is 3, the Remark00 length in bytes); the game shows it in the room of a longer string",
       0},
      {"surrogate pairs count twice", {{DictKey(1), "\xF0\x9F\x98\x80", "abc"}}, "it needs 3 UTF-16 units", 1},
      // Before, an empty translation passed, although the game then shows an empty text.
      {"empty CHI text", {{DictKey(1), "", ok}},
       "entry 0 (ID=00000001h): CHI text is empty: the game shows an empty text in place of its own", 1},
  };
  // Each case rewrites QX_Dat.d12 and runs check once; the expected text need only appear
  // somewhere in the report.
  for (const Case& c : cases) {
    const ToolRun run = RunQxdict({"check", WriteEntries(c.entries)});
    EXPECT_NE(run.out.find(c.expectedLine), std::string::npos) << c.what << "\n" << run.out << run.err;
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.out;
  }
}

// A binary dictionary in the layout LoadFromBINFileA reads, written independently of the tool.
std::string BinaryDict(const std::vector<DictTextEntry>& entries) {
  // Builds a header of two 32-bit words (1, then the entry count) and, for each entry, three
  // offsets then three lengths; the texts follow in blob, each ending in a NUL that the lengths
  // leave out. For one entry with three 1-byte texts the offsets are 0, 2, 4 and the lengths 1, 1,
  // 1.
  std::string table, blob;
  // Writes the value low byte first, four bytes, whatever the host's byte order.
  const auto word = [](std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
  };
  word(table, 1);
  word(table, static_cast<uint32_t>(entries.size()));
  for (const DictTextEntry& entry : entries) {
    // The key is stored as the ENG text, in the order ENG, CHI, Remark00, for both the offsets and
    // the lengths.
    for (const std::string* text : {&entry.eng, &entry.chi, &entry.remark}) {
      word(table, static_cast<uint32_t>(blob.size()));
      blob += *text + '\0';
    }
    for (const std::string* text : {&entry.eng, &entry.chi, &entry.remark}) word(table, static_cast<uint32_t>(text->size()));
  }
  return table + blob;
}

// A binary file carries any text, keyword lines included. A text holding its own block's End
// keyword would be cut there once saved as text; any other keyword line is never a translation.
TEST_F(QxdictCheckTest, KeywordLinesInsideTextsAreFound) {
  // Entry 0 holds its own block's End keyword as a whole line, entry 1 another block's End keyword
  // as its only line, and entry 2 a keyword in the middle of a line; entry 3 is ordinary.
  const std::string path = Write("keyword.bin", BinaryDict({{DictKey(1), "line\r\nqadmo_res_CHI_End", "Hello there"},
                                                            {DictKey(2), "qadmo_res_Remark00_End", "Hello there"},
                                                            {DictKey(3), "x", "tail qadmo_res_Remark00_End\r\nmore"},
                                                            {DictKey(4), "ok", "Hello there"}}));
  const ToolRun run = RunQxdict({"check", path});
  EXPECT_EQ(run.status, 1);
  for (const char* expected :
       {"entry 0 (ID=00000001h): CHI text holds the keyword line \"qadmo_res_CHI_End\" (its line 2): it would end the "
        "block early once saved and loaded again",
        "entry 1 (ID=00000002h): CHI text holds the keyword line \"qadmo_res_Remark00_End\" (its line 1)",
        "entry 2 (ID=00000003h): Remark00 text holds \"qadmo_res_Remark00_End\": it would end the block early"}) {
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
  }
  // Entry 3 is ordinary, so no finding may name it.
  EXPECT_EQ(run.out.find("entry 3"), std::string::npos) << run.out;
}

// A block whose End keyword line is missing runs on to the same End keyword of the next entry:
// that entry vanishes into the text. Before, the file loaded one entry short and check passed it.
TEST_F(QxdictCheckTest, MissingEndKeywordNamesTheSwallowedEntry) {
  const std::vector<DictTextEntry> entries = {
      {DictKey(1), kChinese, "Hello"}, {DictKey(2), kChinese, "Hello"}, {DictKey(3), kChinese, "Hello"}};
  // find takes the first match, so each pass removes one End keyword line from entry 0 only,
  // leaving entries 1 and 2 intact.
  for (const char* keyword : {"qadmo_res_ENG_End\r\n", "qadmo_res_CHI_End\r\n", "qadmo_res_Remark00_End\r\n"}) {
    std::string text = DictFileText(entries);
    text.erase(text.find(keyword), std::strlen(keyword));  // from entry 0
    const std::string path = Write("swallow.d12", text);
    QXCStringDict dict;
    // Entry 0's text runs on into entry 1, so the loader returns two entries, not three.
    ASSERT_EQ(dict.LoadFromTXTFileA(path.c_str()), 2u) << keyword;  // the loss itself

    const ToolRun run = RunQxdict({"check", path});
    EXPECT_EQ(run.status, 1) << keyword << run.out;
    // "qadmo_res_" is 10 characters; for "qadmo_res_CHI_End\r\n", "_End" is at 13, so the block
    // name is the 3 characters "CHI".
    const std::string block = std::string(keyword).substr(10, std::string(keyword).find("_End") - 10);
    // Without its ENG End line the key is the ENG text and takes in the following lines, so the
    // report shows the key cut short with "...".
    const std::string key = block == "ENG" ? "ID=00000001h..." : "ID=00000001h";  // the key holds the lines
    EXPECT_NE(run.out.find("entry 0 (" + key + "): " + block + " text holds the keyword line"), std::string::npos)
        << keyword << "\n" << run.out;
    EXPECT_NE(run.out.find("the line \"qadmo_res_" + block + "_End\" that ends this block is probably missing, so "
                           "the text runs on and swallows the entry ID=00000002h, which the module never sees"),
              std::string::npos)
        << run.out;
  }
}

// The loader looks for an entry only at a "qadmo_res_No." line after CR LF (or at the very start);
// an entry without one is skipped. Each case lost an entry without a word before.
TEST_F(QxdictCheckTest, EntriesTheLoaderSkipsAreFound) {
  const std::vector<DictTextEntry> entries = {
      {DictKey(1), kChinese, "Hello"}, {DictKey(2), kChinese, "Hello"}, {DictKey(3), kChinese, "Hello"}};
  const std::string saved = DictFileText(entries);
  // The CR LF just before the second and third entries' No. lines; lfEntry is exactly the second
  // entry's text.
  const size_t second = saved.find("\r\nqadmo_res_No.00000001");
  const size_t third = saved.find("\r\nqadmo_res_No.00000002");
  std::string lfEntry = saved.substr(second, third - second);
  // Erasing one byte at each match removes the CR and keeps the LF; the next search starts on that
  // LF and moves on.
  for (size_t at = 0; (at = lfEntry.find("\r\n", at)) != std::string::npos;) lfEntry.erase(at, 1);
  const struct {
    const char* what;
    std::string text;
    std::string expected;
  } cases[] = {
      {"byte-order mark before the first entry", "\xEF\xBB\xBF" + DictEntriesText(entries).substr(2),
       "line 2: the module skips the entry with key ID=00000001h: no line \"qadmo_res_No.\" begins it where the loader "
       "looks (after a CR LF line end); the file begins with a UTF-8 byte-order mark"},
      {"marker line deleted", saved.substr(0, second) + saved.substr(second + 23),
       "the module skips the entry with key ID=00000002h"},
      {"one entry pasted with LF line ends", saved.substr(0, second) + lfEntry + saved.substr(third),
       "the module skips the entry with key ID=00000002h: no line \"qadmo_res_No.\" begins it where the loader looks "
       "(after a CR LF line end); its lines end in LF only, and the module needs CR LF: rewrite the file with qxdict "
       "convert "},
  };
  for (const auto& c : cases) {
    const std::string path = Write("skip.d12", c.text);
    QXCStringDict dict;
    // Every case loses exactly one of the three entries in the loader.
    ASSERT_EQ(dict.LoadFromTXTFileA(path.c_str()), 2u) << c.what;
    const ToolRun run = RunQxdict({"check", path});
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_NE(run.out.find(c.expected), std::string::npos) << c.what << "\n" << run.out;
  }
  // The unedited text passes, so each finding above comes from its edit alone.
  EXPECT_EQ(RunQxdict({"check", Write("fine.d12", saved)}).status, 0);
}

TEST_F(QxdictCheckTest, TranslationWithinBudgetGivesNoNote) {
  const ToolRun run = RunQxdict({"check", WriteEntries({{DictKey(1), kChinese, "abcd"}})});  // 3 units < 4 bytes
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.find("note:"), std::string::npos) << run.out;
}

TEST_F(QxdictCheckTest, FilesTheLoaderRefusesGetOneLineEach) {
  std::string missingChi = DictEntriesText({{DictKey(1), kChinese, "Hello"}, {DictKey(2), kChinese, "Hello"}});
  // rfind finds the second entry's CHI start line; its 19 characters are replaced by a
  // misspelling, so the loader fails at entry 1.
  missingChi.replace(missingChi.rfind("qadmo_res_CHI_Start"), 19, "qadmo_res_CHI_Strat");
  std::string lfOnly = DictFileText({{DictKey(1), kChinese, "Hello"}});
  for (size_t at = 0; (at = lfOnly.find("\r\n", at)) != std::string::npos;) lfOnly.erase(at, 1);
  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {dir_.File("missing.d12"), "missing.d12: does not exist"},
      {dir_.path(), dir_.path() + ": is a folder, not a file"},
      {Write("lf.d12", lfOnly), "lf.d12: has LF-only line ends (line 5 and on), but the module needs CR LF line ends; "
                                "rewrite it with: qxdict convert " + dir_.File("lf.d12") + " --to text -o NEW.d12"},
      {Write("empty.d12", ""), "empty.d12: is empty"},
      {Write("nomarker.d12", "header qadmo_res_No.00000000\r\nqadmo_res_ENG_Start\r\n"), "nomarker.d12: holds no entry"},
      {Write("format.d12", missingChi),
       "format.d12: entry 1: \xE6\xB2\xA1\xE6\x9C\x89\xE6\x89\xBE\xE5\x88\xB0 CHI \xE6\xAE\xB5"},  // 没有找到 CHI 段
      {Write("binary.d12", std::string("\x01\x00\x00\x00\x05\x00\x00\x00", 8)), "binary.d12: is not a usable binary"},
  };
  // Each file gives status 1 and a single line naming the file and why it cannot be loaded.
  for (const auto& c : cases) {
    const ToolRun run = RunQxdict({"check", c.path});
    EXPECT_EQ(run.status, 1) << c.path;
    EXPECT_NE(run.out.find(c.expected), std::string::npos) << run.out;
  }
  // The superuser reads any file, so the permission case needs an ordinary user.
  if (::geteuid() != 0) {
    const std::string locked = Write("locked.d12", DictFileText({{DictKey(1), kChinese, "Hello"}}));
    ::chmod(locked.c_str(), 0);
    EXPECT_NE(RunQxdict({"check", locked}).out.find("locked.d12: cannot be read: no permission to read it"),
              std::string::npos);
  }
  // The format error carries the loader's message with its entry number, and the English gloss.
  const ToolRun run = RunQxdict({"check", dir_.File("format.d12")});
  // The literal is split after the third escape because a hex escape goes on through every hex
  // digit, and "\xAC1" would be read as one escape.
  EXPECT_NE(run.out.find("\xE7\xAC\xAC" "1\xE4\xB8\xAA\xE8\xB5\x84\xE6\xBA\x90 (the CHI block's start keyword was not found)"),
            std::string::npos)
      << run.out;
}

// good.d12 passes; bad.d12 holds keys 2 then 1, so its errors alone fail the whole run, and one
// summary counts the entries of both files, 1 plus 2.
TEST_F(QxdictCheckTest, SeveralFilesShareOneSummaryAndFailIfAnyFails) {
  const std::string good = Write("good.d12", DictFileText({{DictKey(1), kChinese, "Hello"}}));
  const std::string bad = Write("bad.d12", DictFileText({{DictKey(2), kChinese, "Hello"}, {DictKey(1), kChinese, "Hello"}}));
  const ToolRun run = RunQxdict({"check", good, bad});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("bad.d12: entry 1 (ID=00000001h): out of order"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("2 files, 3 entries: 2 errors, 0 notes\n"), std::string::npos) << run.out;
}

TEST_F(QxdictCheckTest, JsonNamesSeverityKindEntryAndKey) {
  // Remark00 "ab" leaves room for 2 units while kChinese needs 3, which gives entry 0 an
  // information finding of kind substitute; the reversed keys give the errors.
  const std::string path = WriteEntries({{DictKey(2), kChinese, "ab"}, {DictKey(1), kChinese, "Hello"}});
  const ToolRun run = RunQxdict({"check", "--json", path});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("{\"severity\":\"error\",\"kind\":\"order\",\"entry\":1,\"key\":\"ID=00000001h\""),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("{\"severity\":\"information\",\"kind\":\"substitute\",\"entry\":0"), std::string::npos);
  EXPECT_NE(run.out.find("\"errors\":2,\"information\":1}"), std::string::npos) << run.out;
}

TEST_F(QxdictCheckTest, KeysWithControlBytesStayOnOneLine) {
  // The key holds a control byte and byte 0xFF; the report writes them as \x escapes, so the
  // finding stays on one line.
  const ToolRun run = RunQxdict({"check", WriteEntries({{"ID=\x01\xFFh", kChinese, "Hello"}})});
  EXPECT_NE(run.out.find("entry 0 (ID=\\x01\\xFFh): key is not of the form"), std::string::npos) << run.out;
}

// Help exits 0 and starts its output with the usage line; an unknown command, a missing file, an
// unknown option or two options that exclude each other exit 2.
TEST(QxdictCommandLine, HelpAndMisuse) {
  for (const char* command : {"check", "sort", "convert", "get", "charset", "merge", "export", "import"}) {
    const ToolRun run = RunQxdict({command, "--help"});
    EXPECT_EQ(run.status, 0) << command;
    EXPECT_EQ(run.out.find(std::string("usage: qxdict ") + command), 0u) << command << run.out;
  }
  // "qxdict help COMMAND" is the command's own help.
  const ToolRun help = RunQxdict({"help", "merge"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, RunQxdict({"merge", "--help"}).out);
  EXPECT_EQ(RunQxdict({"help", "frobnicate"}).status, 2);
  const ToolRun version = RunQxdict({"--version"});
  EXPECT_EQ(version.status, 0);
  // QXDICT_VERSION must expand to a string literal for this concatenation to compile.
  EXPECT_EQ(version.out, "qxdict " QXDICT_VERSION "\n");
  EXPECT_EQ(RunQxdict({"frobnicate"}).status, 2);
  EXPECT_EQ(RunQxdict({"check"}).status, 2);
  EXPECT_EQ(RunQxdict({"check", "--bogus", "x"}).status, 2);
  EXPECT_EQ(RunQxdict({"sort", "a", "-o", "b", "--keep-first", "--keep-last"}).status, 2);
}

}  // namespace
