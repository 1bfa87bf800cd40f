// qxdict's commands that write or read dictionaries, run as a program: sort and convert round
// trips, merge precedence, get and charset, and every refusal that protects a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run_qxdict.h"
#include "support/dict_text.h"
#include "support/temp_dir.h"
#include "text/string_dict.h"

// Found by argument-dependent lookup, so it lives beside DictTextEntry in the global namespace.
bool operator==(const DictTextEntry& a, const DictTextEntry& b) {
  return a.eng == b.eng && a.chi == b.chi && a.remark == b.remark;
}

namespace {

const char kNi[] = "\xE4\xBD\xA0";    // U+4F60, GBK C4E3
const char kHao[] = "\xE5\xA5\xBD";   // U+597D, GBK BAC3
const char kEnye[] = "\xC3\xB1";      // U+00F1, not in code page 936

std::vector<DictTextEntry> Entries(const QXCStringDict& dict) {
  std::vector<DictTextEntry> entries;
  for (uint32_t i = 0; i < dict.Count(); ++i) {
    const StringEntry& e = dict.Entries()[i];
    entries.push_back({std::string(e.eng, e.engLength), std::string(e.chi, e.chiLength),
                       std::string(e.remark, e.remarkLength)});
  }
  return entries;
}

std::vector<DictTextEntry> LoadText(const std::string& path) {
  QXCStringDict dict;
  EXPECT_GT(dict.LoadFromTXTFileA(path.c_str()), 0u) << path;
  return Entries(dict);
}

bool PathExistsHere(const std::string& name) {
  struct stat info;
  return ::lstat(name.c_str(), &info) == 0;
}

// Everything after the export's header line, which carries the time of the save.
std::string AfterHeader(const std::string& content) { return content.substr(content.find("\r\n")); }

class QxdictFilesTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::vector<DictTextEntry>& entries) {
    return dir_.Write(name, DictFileText(entries));
  }
  TempDir dir_;
};

// Texts that stress the format: several lines, empty blocks, a marker inside a text.
const std::vector<DictTextEntry> kAwkward = {
    {DictKey(0x30), std::string(kNi) + "\r\nsecond line", "Two\r\nlines"},
    {DictKey(0x10), "", ""},
    {DictKey(0x20), std::string(kHao) + "\r\nqadmo_res_No.00000009 inside", "x"},
};

TEST_F(QxdictFilesTest, SortWritesTheExportLayoutInKeyOrder) {
  const std::string in = Write("in.d12", kAwkward);
  const std::string before = ReadWholeFile(in);
  const ToolRun run = RunQxdict({"sort", in, "-o", dir_.File("out.d12")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadWholeFile(in), before);  // the input is never touched

  const std::vector<DictTextEntry> expected = {kAwkward[1], kAwkward[2], kAwkward[0]};
  EXPECT_EQ(LoadText(dir_.File("out.d12")), expected);
  // Byte for byte what the dictionary's own export writes for the same entries.
  QXCStringDict reference;
  ASSERT_GT(reference.LoadFromTXTStringA(DictEntriesText(expected).c_str()), 0u);
  ASSERT_GT(reference.SaveToTXTFileA(dir_.File("reference.d12").c_str()), 0);
  EXPECT_EQ(AfterHeader(ReadWholeFile(dir_.File("out.d12"))), AfterHeader(ReadWholeFile(dir_.File("reference.d12"))));
  EXPECT_EQ(RunQxdict({"check", dir_.File("out.d12")}).out.find("out of order"), std::string::npos);
}

TEST_F(QxdictFilesTest, SortDuplicatesAreRefusedUnlessAPolicyChooses) {
  const std::string in = Write("dup.d12", {{DictKey(2), "first", "a"}, {DictKey(1), "one", "b"}, {DictKey(2), "last", "c"}});
  ToolRun run = RunQxdict({"sort", in, "-o", dir_.File("out.d12")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("duplicate keys ID=00000002h; choose --keep-first or --keep-last"), std::string::npos) << run.err;
  EXPECT_FALSE(ReadWholeFile(dir_.File("out.d12")).size());  // nothing written

  const struct {
    const char* option;
    const char* kept;
  } policies[] = {{"--keep-first", "first"}, {"--keep-last", "last"}};
  for (const auto& policy : policies) {
    const std::string out = dir_.File(std::string("out") + policy.option + ".d12");
    run = RunQxdict({"sort", in, "-o", out, policy.option});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<DictTextEntry> entries = LoadText(out);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].chi, policy.kept);
    // The count printed is the count written (it used to be the 3 entries read).
    EXPECT_NE(run.out.find(": 2 entries written to " + out + " in key order (1 of 3 dropped as duplicates of a kept "
                           "key)"),
              std::string::npos)
        << run.out;
  }
}

// A file that starts with its first entry, as the README's example does, used to lose that entry
// in every command; now each of them keeps it.
TEST_F(QxdictFilesTest, FileStartingWithItsFirstEntryKeepsItInEveryCommand) {
  const std::vector<DictTextEntry> entries = {
      {DictKey(1), kNi, "one"}, {DictKey(2), kHao, "two"}, {DictKey(3), kNi, "three"}};
  const std::string in = dir_.Write("first.d12", DictEntriesText(entries).substr(2));
  ASSERT_EQ(in.size() > 0 && ReadWholeFile(in).compare(0, 13, "qadmo_res_No."), 0);
  const ToolRun check = RunQxdict({"check", in});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out, "1 file, 3 entries: 0 errors, 0 notes\n");
  ASSERT_EQ(RunQxdict({"sort", in, "-o", dir_.File("sorted.d12")}).status, 0);
  EXPECT_EQ(LoadText(dir_.File("sorted.d12")), entries);
  ASSERT_EQ(RunQxdict({"convert", in, "-o", dir_.File("c.bin"), "--to", "bin"}).status, 0);
  QXCStringDict binary;
  EXPECT_EQ(binary.LoadFromBINFileA(dir_.File("c.bin").c_str()), 3u);
  ASSERT_EQ(RunQxdict({"merge", in, in, "-o", dir_.File("m.d12")}).status, 0);
  EXPECT_EQ(LoadText(dir_.File("m.d12")), entries);
}

// An update whose CHI texts are empty used to wipe the translations it met; now a translation is
// kept over an empty one (the update's Remark00 is still taken), and the count says so.
TEST_F(QxdictFilesTest, MergeKeepsATranslationOverAnEmptyOne) {
  const std::string base = Write("base.d12", {{DictKey(1), kNi, "one"}, {DictKey(2), kHao, "two"}});
  const std::string update = Write("update.d12", {{DictKey(1), "", "one, new source"}, {DictKey(2), "", "two"},
                                                  {DictKey(3), "", "three"}});
  const ToolRun run = RunQxdict({"merge", base, update, "-o", dir_.File("m.d12")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(LoadText(dir_.File("m.d12")),
            (std::vector<DictTextEntry>{{DictKey(1), kNi, "one, new source"}, {DictKey(2), kHao, "two"},
                                        {DictKey(3), "", "three"}}));
  EXPECT_NE(run.out.find("3 entries: 1 added, 0 replaced, 0 unchanged; 2 kept their translation over an empty CHI "
                         "text; 1 entry has an empty CHI text"),
            std::string::npos)
      << run.out;
  // The new, untranslated entry is an error for check: an empty CHI blanks the game's text.
  const ToolRun check = RunQxdict({"check", dir_.File("m.d12")});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("entry 2 (ID=00000003h): CHI text is empty"), std::string::npos) << check.out;
}

// A file saved with LF line ends does not load; the message names the command that mends it, and
// that command gives a file the module reads with every entry.
TEST_F(QxdictFilesTest, ConvertMendsLfLineEnds) {
  const std::vector<DictTextEntry> entries = {{DictKey(1), std::string(kNi) + "\r\n" + kHao, "a\r\nb"},
                                              {DictKey(2), kHao, "two"}};
  std::string lf = DictFileText(entries);
  for (size_t at = 0; (at = lf.find("\r\n", at)) != std::string::npos;) lf.erase(at, 1);
  const std::string in = dir_.Write("lf.d12", lf);
  ToolRun run = RunQxdict({"sort", in, "-o", dir_.File("x.d12")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the module needs CR LF line ends; rewrite it with: qxdict convert " + in +
                         " --to text -o NEW.d12"),
            std::string::npos)
      << run.err;
  run = RunQxdict({"convert", in, "--to", "text", "-o", dir_.File("crlf.d12")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("2 entries written to " + dir_.File("crlf.d12") + " (text; LF line ends made CR LF)"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(LoadText(dir_.File("crlf.d12")), entries);
  EXPECT_EQ(RunQxdict({"check", dir_.File("crlf.d12")}).status, 0);
}

// The header line is the tool's: the time of writing in UTC, or no time at all when asked, so a
// file under version control changes only where its entries do.
TEST_F(QxdictFilesTest, HeaderStatesItsTimeZoneOrLeavesTheTimeOut) {
  const std::string in = Write("in.d12", {{DictKey(1), kNi, "one"}});
  ASSERT_EQ(RunQxdict({"sort", in, "-o", dir_.File("a.d12")}).status, 0);
  const std::string stamped = ReadWholeFile(dir_.File("a.d12"));
  const std::string prefix = "qxdict " QXDICT_VERSION " text-resource file, written ";
  ASSERT_EQ(stamped.compare(0, prefix.size(), prefix), 0) << stamped;
  const std::string when = stamped.substr(prefix.size(), stamped.find("\r\n") - prefix.size());
  EXPECT_EQ(when.size(), 23u) << when;  // "YYYY-MM-DD hh:mm:ss UTC"
  EXPECT_EQ(when.substr(19), " UTC") << when;

  for (const char* command : {"sort", "merge", "convert"}) {
    std::vector<std::string> arguments = {command, in, "-o", dir_.File(std::string(command) + ".d12"), "--no-timestamp"};
    if (std::string(command) == "merge") arguments.insert(arguments.begin() + 1, in);
    if (std::string(command) == "convert") arguments.insert(arguments.end(), {"--to", "text"});
    ASSERT_EQ(RunQxdict(arguments).status, 0) << command;
    const std::string plain = ReadWholeFile(dir_.File(std::string(command) + ".d12"));
    EXPECT_EQ(plain.substr(0, plain.find("\r\n")), "qxdict " QXDICT_VERSION " text-resource file") << command;
    EXPECT_EQ(AfterHeader(plain), AfterHeader(stamped)) << command;
  }
}

// "-o -" writes the content to the standard output; what the command says goes to stderr then.
TEST_F(QxdictFilesTest, DashWritesToStandardOutput) {
  const std::string in = Write("in.d12", {{DictKey(2), kHao, "two"}, {DictKey(1), kNi, "one"}});
  ASSERT_EQ(RunQxdict({"sort", in, "-o", dir_.File("file.d12"), "--no-timestamp"}).status, 0);
  const struct {
    std::vector<std::string> arguments;
    std::string expected;
  } cases[] = {
      {{"sort", in, "-o", "-", "--no-timestamp"}, ReadWholeFile(dir_.File("file.d12"))},
      {{"convert", in, "--to", "bin", "-o", "-"}, ""},
      {{"charset", in, "-o", "-"}, "# 7 characters in code page 936, 0 outside\n"},
  };
  for (const auto& c : cases) {
    const ToolRun run = RunQxdict(c.arguments);
    ASSERT_EQ(run.status, 0) << c.arguments[0] << run.err;
    if (!c.expected.empty()) {
      EXPECT_EQ(run.out.substr(0, c.expected.size()), c.expected) << c.arguments[0];
    }
    if (c.arguments[0] != "charset") {
      EXPECT_NE(run.err.find("written to standard output"), std::string::npos) << run.err;
    }
  }
  EXPECT_EQ(RunQxdict({"convert", in, "--to", "bin", "-o", "-"}).out.substr(0, 8), std::string("\x01\0\0\0\x02\0\0\0", 8));
  EXPECT_FALSE(PathExistsHere("-"));
}

// --force replaces an ordinary file only: a read-only file and a symbolic link are refused with
// the reason, and left as they were.
TEST_F(QxdictFilesTest, ForceRefusesReadOnlyFilesAndSymbolicLinks) {
  const std::string in = Write("in.d12", {{DictKey(1), kNi, "one"}});
  const std::string readOnly = dir_.Write("ro.d12", "keep");
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  const std::string target = dir_.Write("target.d12", "target");
  const std::string link = dir_.File("link.d12");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  const struct {
    std::string out;
    std::string expected;
  } cases[] = {
      {readOnly, ": is read-only, and --force does not replace a read-only file"},
      {link, ": is a symbolic link, and --force does not replace links"},
  };
  for (const auto& c : cases) {
    const ToolRun run = RunQxdict({"sort", in, "-o", c.out, "--force"});
    EXPECT_EQ(run.status, 1) << c.out;
    EXPECT_NE(run.err.find(c.out + c.expected), std::string::npos) << run.err;
  }
  EXPECT_EQ(ReadWholeFile(readOnly), "keep");
  EXPECT_EQ(ReadWholeFile(target), "target");
  struct stat info;
  ASSERT_EQ(::lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// Every writing command refuses an existing output without --force, refuses to write over one of
// its inputs even with --force, and with --force replaces the file rather than appending to it.
TEST_F(QxdictFilesTest, OutputFilesAreNeverAppendedToAndInputsNeverReplaced) {
  const std::string in = Write("in.d12", {{DictKey(1), kNi, "Hello"}});
  const std::string po = dir_.File("in.po");
  ASSERT_EQ(RunQxdict({"export", in, "--po", po}).status, 0);
  const std::string out = dir_.File("out.d12");
  WriteWholeFile(out, "precious");
  const std::vector<std::vector<std::string>> commands = {
      {"sort", in, "-o", out},
      {"convert", in, "-o", out, "--to", "bin"},
      {"merge", in, in, "-o", out},
      {"charset", in, "--out", out},
      {"export", in, "--po", out},
      {"import", po, "-o", out},
  };
  for (std::vector<std::string> command : commands) {
    ToolRun run = RunQxdict(command);
    EXPECT_EQ(run.status, 1) << command[0];
    EXPECT_NE(run.err.find("exists already; use --force to replace it"), std::string::npos) << run.err;
    EXPECT_EQ(ReadWholeFile(out), "precious") << command[0];

    command.push_back("--force");
    const std::vector<std::string> intoInput = [&] {
      std::vector<std::string> c = command;
      for (std::string& argument : c) if (argument == out) argument = command[0] == "import" ? po : in;
      return c;
    }();
    run = RunQxdict(intoInput);
    EXPECT_EQ(run.status, 1) << command[0];
    EXPECT_NE(run.err.find("is also an input file"), std::string::npos) << run.err;

    run = RunQxdict(command);
    EXPECT_EQ(run.status, 0) << command[0] << run.err;
    EXPECT_EQ(ReadWholeFile(out).find("precious"), std::string::npos) << command[0];
    WriteWholeFile(out, "precious");
  }
  EXPECT_EQ(LoadText(in).size(), 1u);
}

TEST_F(QxdictFilesTest, ConvertRoundTripKeepsEveryEntryByteForByte) {
  std::vector<DictTextEntry> entries = kAwkward;  // unsorted on purpose: convert keeps the order
  entries.push_back({DictKey(0x40), std::string("bytes \x01\xFF\x80 kept"), "  blanks  "});
  const std::string in = Write("in.d12", entries);
  ASSERT_EQ(RunQxdict({"convert", in, "-o", dir_.File("d.bin"), "--to", "bin"}).status, 0);

  QXCStringDict binary;
  ASSERT_EQ(binary.LoadFromBINFileA(dir_.File("d.bin").c_str()), entries.size());
  EXPECT_EQ(Entries(binary), entries);

  const ToolRun back = RunQxdict({"convert", dir_.File("d.bin"), "-o", dir_.File("back.d12"), "--to", "txt"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(LoadText(dir_.File("back.d12")), entries);
  EXPECT_EQ(RunQxdict({"convert", in, "-o", dir_.File("x"), "--to", "xml"}).status, 2);
}

TEST_F(QxdictFilesTest, MergeLetsLaterFilesWinAndCounts) {
  const std::string base = Write("base.d12", {{DictKey(1), "base1", "r1"}, {DictKey(2), "base2", "r2"}});
  const std::string update1 = Write("u1.d12", {{DictKey(3), "new3", "r3"}, {DictKey(2), "upd2", "r2"}});
  const std::string update2 = Write("u2.d12", {{DictKey(2), "final2", "r2"}, {DictKey(1), "base1", "r1"}});
  const ToolRun run = RunQxdict({"merge", base, update1, update2, "-o", dir_.File("m.d12")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("3 entries: 1 added, 2 replaced, 1 unchanged"), std::string::npos) << run.out;
  const std::vector<DictTextEntry> expected = {
      {DictKey(1), "base1", "r1"}, {DictKey(2), "final2", "r2"}, {DictKey(3), "new3", "r3"}};
  EXPECT_EQ(LoadText(dir_.File("m.d12")), expected);

  const std::string dup = Write("dup.d12", {{DictKey(1), "a", "r"}, {DictKey(1), "b", "r"}});
  EXPECT_EQ(RunQxdict({"merge", base, dup, "-o", dir_.File("m2.d12")}).status, 1);
  ASSERT_EQ(RunQxdict({"merge", base, dup, "-o", dir_.File("m2.d12"), "--keep-last"}).status, 0);
  EXPECT_EQ(LoadText(dir_.File("m2.d12"))[0].chi, "b");
}

TEST_F(QxdictFilesTest, BadInputGetsOneLineAndNoOutput) {
  WriteWholeFile(dir_.File("junk.d12"), "no entries here");
  const std::vector<std::vector<std::string>> commands = {
      {"sort", dir_.File("junk.d12"), "-o", dir_.File("o1")},
      {"convert", dir_.File("missing.d12"), "-o", dir_.File("o2"), "--to", "bin"},
      {"merge", dir_.File("junk.d12"), dir_.File("junk.d12"), "-o", dir_.File("o3")},
      {"get", dir_.File("junk.d12"), "1"},
      {"charset", dir_.File("missing.d12")},
  };
  for (const auto& command : commands) {
    const ToolRun run = RunQxdict(command);
    EXPECT_EQ(run.status, 1) << command[0];
    EXPECT_EQ(run.err.find("qxdict " + command[0] + ": "), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  for (const char* name : {"o1", "o2", "o3"}) EXPECT_EQ(ReadWholeFile(dir_.File(name)), "") << name;
}

TEST_F(QxdictFilesTest, GetFindsByNumberOrKeyAsTheGameDoes) {
  // Out of order: the binary search for ID=00000005h turns right at entry 1 and never sees entry 0.
  const std::string path = Write("d.d12", {{DictKey(5), kNi, "a"}, {DictKey(1), kNi, "b"}, {DictKey(6), kNi, "c"}});
  for (const char* id : {"5", "0x5", "5h", "ID=00000005h"}) {
    const ToolRun run = RunQxdict({"get", path, id});
    EXPECT_EQ(run.status, 1) << id;
    EXPECT_NE(run.err.find("ID=00000005h: at entry 0, but out of the module's reach"), std::string::npos) << run.err;
  }
  const std::string sorted = Write("s.d12", {{DictKey(0x10), kHao, "Ten"}, {DictKey(0x5D118), kNi, "Room"}});
  ToolRun run = RunQxdict({"get", sorted, "0x5D118", "16"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "ID=0005D118h (entry 1)\nENG: ID=0005D118h\nCHI: " + std::string(kNi) +
                         "\nRemark00: Room\nID=00000010h (entry 0)\nENG: ID=00000010h\nCHI: " + kHao + "\nRemark00: Ten\n");
  run = RunQxdict({"get", sorted, "17", "12x", "0x100000000"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("ID=00000011h: no entry"), std::string::npos);
  EXPECT_NE(run.err.find("12x: not a string number or key"), std::string::npos);
  EXPECT_NE(run.err.find("0x100000000: not a string number or key"), std::string::npos);
}

TEST_F(QxdictFilesTest, CharsetListsCharactersInCodePage936OrderWithCounts) {
  const std::string a = Write("a.d12", {{DictKey(1), std::string(kNi) + kHao + kNi + "\r\nA", std::string("B") + kEnye}});
  const std::string b = Write("b.d12", {{DictKey(2), kHao, "\xF0\x9F\x98\x80"}});
  const ToolRun run = RunQxdict({"charset", a, b, "--out", dir_.File("chars.txt")});
  ASSERT_EQ(run.status, 0) << run.err;
  // ASCII first, then by GBK bytes: BAC3 before C4E3; CR and LF have no glyph and are left out.
  EXPECT_EQ(ReadWholeFile(dir_.File("chars.txt")),
            "# 4 characters in code page 936, 2 outside\n# character\tcode page 936\tUnicode\tcount\n"
            "A\t41\tU+0041\t1\nB\t42\tU+0042\t1\n" + std::string(kHao) + "\tBAC3\tU+597D\t2\n" + kNi +
                "\tC4E3\tU+4F60\t2\n# outside code page 936\n" + kEnye + "\t-\tU+00F1\t1\n\xF0\x9F\x98\x80\t-\tU+1F600\t1\n");
  EXPECT_EQ(RunQxdict({"charset", a}).out.find("# 4 characters in code page 936, 1 outside\n"), 0u);
}

}  // namespace
