// qxdict's commands that write or read dictionaries, run as a program: sort and convert round
// trips, merge precedence, get and charset, and every refusal that protects a file.
#include <gtest/gtest.h>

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
  }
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
