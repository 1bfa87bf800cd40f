// qxdict export / import through gettext PO files, run as a program: the round trip, the
// messages that are left out, and the PO files that are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_qxdict.h"
#include "support/dict_text.h"
#include "support/temp_dir.h"
#include "text/string_dict.h"

namespace {

class QxdictPoTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& content) { return dir_.Write(name, content); }
  TempDir dir_;
};

const char kPoHeader[] = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";

TEST_F(QxdictPoTest, ExportThenImportGivesTheSameEntries) {
  // Line ends, quotes, backslashes, tabs, an empty source text: everything PO has to escape.
  const std::vector<DictTextEntry> entries = {
      {DictKey(0x1), "\xE4\xBD\xA0\xE5\xA5\xBD", "Hello"},
      {DictKey(0x2), "\xE7\xAC\xAC\xE4\xB8\x80\r\n\xE7\xAC\xAC\xE4\xBA\x8C", "First\r\nSecond"},
      {DictKey(0x3), "\"\xE5\xBC\x95\" \\ \t", "\"quoted\" \\ \t"},
      {DictKey(0x4), "\xE7\xA9\xBA", ""},
  };
  const std::string dict = Write("in.d12", DictFileText(entries));
  ToolRun run = RunQxdict({"export", dict, "--po", dir_.File("out.po")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string po = ReadWholeFile(dir_.File("out.po"));
  EXPECT_NE(po.find("# Remark00: 5 bytes; the translation fits in place up to 3 UTF-16 units, a longer one is "
                    "shown in the room of string 381208\nmsgctxt \"ID=00000001h\"\nmsgid \"Hello\"\n"
                    "msgstr \"\xE4\xBD\xA0\xE5\xA5\xBD\"\n"),
            std::string::npos)
      << po;

  run = RunQxdict({"import", dir_.File("out.po"), "-o", dir_.File("back.d12")});
  ASSERT_EQ(run.status, 0) << run.err;
  QXCStringDict back;
  ASSERT_EQ(back.LoadFromTXTFileA(dir_.File("back.d12").c_str()), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const StringEntry& e = back.Entries()[i];
    EXPECT_EQ(std::string(e.eng, e.engLength), entries[i].eng);
    EXPECT_EQ(std::string(e.chi, e.chiLength), entries[i].chi) << i;
    EXPECT_EQ(std::string(e.remark, e.remarkLength), entries[i].remark) << i;
  }
}

// An empty translation would blank the game's text, so untranslated messages are left out, like
// fuzzy ones (unless asked for) and obsolete ones; the result is in key order.
TEST_F(QxdictPoTest, ImportLeavesOutWhatIsNotATranslation) {
  const std::string po = Write("in.po", std::string(kPoHeader) +
                                            "msgctxt \"ID=00000009h\"\nmsgid \"Nine\"\nmsgstr \"nine\"\n\n"
                                            "msgctxt \"ID=00000001h\"\nmsgid \"One\"\nmsgstr \"\"\n\n"
                                            "#, fuzzy\nmsgctxt \"ID=00000002h\"\nmsgid \"Two\"\nmsgstr \"two\"\n\n"
                                            "#~ msgctxt \"ID=00000003h\"\n#~ msgid \"Three\"\n#~ msgstr \"three\"\n\n"
                                            "msgctxt \"ID=00000004h\"\nmsgid \"Four\"\nmsgstr \"four\"\n");
  ToolRun run = RunQxdict({"import", po, "-o", dir_.File("a.d12")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("2 entries written"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("skipped 1 untranslated, 1 fuzzy, 1 obsolete"), std::string::npos) << run.out;
  QXCStringDict dict;
  ASSERT_EQ(dict.LoadFromTXTFileA(dir_.File("a.d12").c_str()), 2u);
  EXPECT_STREQ(dict.Entries()[0].eng, "ID=00000004h");
  EXPECT_STREQ(dict.Entries()[1].chi, "nine");

  run = RunQxdict({"import", po, "-o", dir_.File("b.d12"), "--use-fuzzy"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(dict.LoadFromTXTFileA(dir_.File("b.d12").c_str()), 3u);
  EXPECT_STREQ(dict.Entries()[0].chi, "two");
}

TEST_F(QxdictPoTest, ImportRefusesWhatCannotBecomeADictionary) {
  const struct {
    const char* what;
    std::string po;
    const char* expected;
  } cases[] = {
      {"no msgctxt", std::string(kPoHeader) + "msgid \"One\"\nmsgstr \"one\"\n", "has no msgctxt (the key)"},
      {"plural", std::string(kPoHeader) + "msgctxt \"ID=00000001h\"\nmsgid \"a\"\nmsgid_plural \"b\"\n"
                                          "msgstr[0] \"x\"\nmsgstr[1] \"y\"\n",
       "plural forms"},
      {"syntax error", std::string(kPoHeader) + "msgctxt \"ID=00000001h\"\nmsgid \"unterminated\nmsgstr \"x\"\n", "line "},
      {"other charset", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=GBK\\n\"\n\n"
                        "msgctxt \"ID=00000001h\"\nmsgid \"a\"\nmsgstr \"b\"\n",
       "charset GBK; only UTF-8"},
      {"nothing translated", std::string(kPoHeader) + "msgctxt \"ID=00000001h\"\nmsgid \"a\"\nmsgstr \"\"\n",
       "no translated message"},
      {"one key twice", std::string(kPoHeader) + "msgctxt \"ID=00000001h\"\nmsgid \"a\"\nmsgstr \"x\"\n\n"
                                                 "msgctxt \"ID=00000001h\"\nmsgid \"b\"\nmsgstr \"y\"\n",
       "duplicate keys ID=00000001h"},
  };
  for (const auto& c : cases) {
    const ToolRun run = RunQxdict({"import", Write("bad.po", c.po), "-o", dir_.File("out.d12")});
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(ReadWholeFile(dir_.File("out.d12")), "") << c.what;
  }
}

}  // namespace
