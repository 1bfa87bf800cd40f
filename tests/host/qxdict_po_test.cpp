// qxdict export / import through gettext PO files, run as a program: the round trip, the
// messages that are left out, and the PO files that are refused.
#include <gtest/gtest.h>

#include <cstdlib>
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
  // The room goes into an extracted comment ("#."), which msgmerge takes from the template.
  EXPECT_NE(po.find("#. Room: up to 3 characters in place (the source text has 5 bytes); a longer translation is "
                    "shown in the room of a longer string.\nmsgctxt \"ID=00000001h\"\nmsgid \"Hello\"\n"
                    "msgstr \"\xE4\xBD\xA0\xE5\xA5\xBD\"\n"),
            std::string::npos)
      << po;
  // gettext's own checker takes the file as it is.
  EXPECT_EQ(std::system(("msgfmt --check -o /dev/null " + dir_.File("out.po")).c_str()), 0);

  run = RunQxdict({"import", dir_.File("out.po"), "-o", dir_.File("back.d12")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");  // no word from the leak checker about gettext's own leak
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

// The template has every msgstr empty; msgmerge brings a translation up to a new template and
// takes the room from it, so a changed source text comes with its new room.
TEST_F(QxdictPoTest, TemplateServesMsgmergeAndMsginit) {
  const std::string oldDict = Write("old.d12", DictFileText({{DictKey(1), "\xE4\xBD\xA0\xE5\xA5\xBD", "Hello"},
                                                            {DictKey(2), "\xE7\xA9\xBA", "Empty"}}));
  const std::string newDict = Write("new.d12", DictFileText({{DictKey(1), "", "Hello there"},
                                                            {DictKey(2), "", "Empty"}, {DictKey(3), "", "Third"}}));
  ASSERT_EQ(RunQxdict({"export", oldDict, "--po", dir_.File("zh.po")}).status, 0);
  const ToolRun run = RunQxdict({"export", newDict, "--pot", dir_.File("game.pot")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("3 messages written to " + dir_.File("game.pot") + " (template)"), std::string::npos);
  const std::string pot = ReadWholeFile(dir_.File("game.pot"));
  EXPECT_NE(pot.find("msgctxt \"ID=00000003h\"\nmsgid \"Third\"\nmsgstr \"\"\n"), std::string::npos) << pot;

  const std::string merged = dir_.File("merged.po");
  ASSERT_EQ(std::system(("msgmerge --quiet -o " + merged + " " + dir_.File("zh.po") + " " + dir_.File("game.pot")).c_str()), 0);
  const std::string po = ReadWholeFile(merged);
  // The new source's room replaces the old one; the translation is kept, marked for review.
  EXPECT_NE(po.find("#. Room: up to 9 characters in place (the source text has 11 bytes); a longer translation is "
                    "shown in the room of a longer string.\n#, fuzzy\nmsgctxt \"ID=00000001h\"\n"
                    "msgid \"Hello there\"\nmsgstr \"\xE4\xBD\xA0\xE5\xA5\xBD\"\n"),
            std::string::npos)
      << po;
  EXPECT_NE(po.find("msgctxt \"ID=00000002h\"\nmsgid \"Empty\"\nmsgstr \"\xE7\xA9\xBA\"\n"), std::string::npos) << po;

  const std::string fresh = dir_.File("fresh.po");
  ASSERT_EQ(std::system(("msginit --no-translator -l zh_CN -i " + dir_.File("game.pot") + " -o " + fresh +
                         " >/dev/null 2>&1").c_str()),
            0);
  EXPECT_EQ(RunQxdict({"import", fresh, "-o", dir_.File("fresh.d12")}).err.find("no translated message"),
            std::string("qxdict import: ").size() + fresh.size() + 2);
}

TEST_F(QxdictPoTest, ExportWritesToStandardOutput) {
  const std::string dict = Write("in.d12", DictFileText({{DictKey(1), "x", "Hello"}}));
  const ToolRun run = RunQxdict({"export", dict, "--po", "-"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("msgctxt \"ID=00000001h\"\nmsgid \"Hello\"\nmsgstr \"x\"\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("1 message written to standard output"), std::string::npos) << run.err;
}

// A msgstr or msgid holding a keyword line, or a msgctxt the game never asks for, used to be
// written: the file then read back as other texts (or the entry was never found). Now each is
// refused with its line in the PO file, and nothing is written.
TEST_F(QxdictPoTest, ImportRefusesTextsTheDictionaryCannotCarry) {
  // The loss itself: a CHI text holding its End keyword line comes back cut.
  QXCStringDict dict;
  ASSERT_EQ(dict.LoadFromTXTStringA(DictFileText({{DictKey(1), "a\r\nqadmo_res_CHI_End\r\nb", "x"}}).c_str()), 1u);
  EXPECT_STREQ(dict.Entries()[0].chi, "a");

  const std::string good = "msgctxt \"ID=00000001h\"\nmsgid \"Fine\"\nmsgstr \"fine\"\n\n";
  const struct {
    const char* what;
    std::string message;
    std::string expected;
  } cases[] = {
      {"keyword line in msgstr", "msgctxt \"ID=00000002h\"\nmsgid \"Two\"\nmsgstr \"a\\r\\nqadmo_res_CHI_End\\r\\nb\"\n",
       ":8: ID=00000002h: msgstr (the CHI text) holds the keyword line \"qadmo_res_CHI_End\" (its line 2)"},
      {"another block's keyword in msgstr", "msgctxt \"ID=00000002h\"\nmsgid \"Two\"\nmsgstr \"qadmo_res_ENG_Start\"\n",
       ":8: ID=00000002h: msgstr (the CHI text) holds the keyword line \"qadmo_res_ENG_Start\" (its line 1)"},
      {"End keyword at the end of a line", "msgctxt \"ID=00000002h\"\nmsgid \"Two\"\nmsgstr \"xqadmo_res_CHI_End\"\n",
       ":8: ID=00000002h: msgstr (the CHI text) holds \"qadmo_res_CHI_End\", which would end the text early"},
      {"keyword line in msgid", "msgctxt \"ID=00000002h\"\nmsgid \"qadmo_res_Remark00_End\"\nmsgstr \"two\"\n",
       ":8: ID=00000002h: msgid (the Remark00 text) holds the keyword line \"qadmo_res_Remark00_End\""},
      {"lower-case key", "#. comment\nmsgctxt \"ID=0005d118h\"\nmsgid \"Two\"\nmsgstr \"two\"\n",
       ":9: msgctxt \"ID=0005d118h\": key must be written ID=0005D118h"},
      {"invalid key", "msgctxt \"String 2\"\nmsgid \"Two\"\nmsgstr \"two\"\n",
       ":8: msgctxt \"String 2\": key is not of the form ID=%08Xh"},
  };
  for (const auto& c : cases) {
    const std::string po = Write("bad.po", std::string(kPoHeader) + good + c.message);
    const ToolRun run = RunQxdict({"import", po, "-o", dir_.File("out.d12")});
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_NE(run.err.find("qxdict import: " + po + c.expected), std::string::npos) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find(po + ": 1 message refused; nothing written"), std::string::npos) << run.err;
    EXPECT_EQ(ReadWholeFile(dir_.File("out.d12")), "") << c.what;
  }
  // Every refused message is named, each with its own line; a fuzzy one too.
  const std::string po = Write("several.po", std::string(kPoHeader) + good +
                                                 "msgctxt \"id=00000002h\"\nmsgid \"a\"\nmsgstr \"b\"\n\n"
                                                 "#, fuzzy\nmsgctxt \"ID=00000003h\"\nmsgid \"a\"\n"
                                                 "msgstr \"\"\n\"qadmo_res_CHI_Start\"\n");
  const ToolRun run = RunQxdict({"import", po, "-o", dir_.File("out.d12")});
  EXPECT_NE(run.err.find(po + ":8: msgctxt \"id=00000002h\""), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(po + ":13: ID=00000003h: msgstr"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("2 messages refused; nothing written"), std::string::npos) << run.err;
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
