// qxdict import-capture: the game's untranslated strings become PO messages, in a new template or
// after an existing PO file's own messages, which stay exactly as they were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "run_qxdict.h"
#include "support/temp_dir.h"
#include "text/string_dict.h"

namespace {

// As the module writes it: notes, then the key, a tab and the escaped text, one string a line.
const char kCapture[] =
    "ID=00000002h\tContinue\n"
    "ID=00000008h\tTab\\there, back\\\\slash,\\nnew line\n"
    "# 1 strings dropped so far in this run (the queue was full)\n"
    "ID=00000002h\tContinue\n"  // a later run captured it again
    "ID=0000A001h\tLoad game\n";

TEST(QxdictCapture, ATemplateOfTheCapturedStringsThatGettextTakes) {
  TempDir dir;
  const std::string capture = dir.Write("QX_Untranslated.txt", kCapture);
  ToolRun run = RunQxdict({"import-capture", capture, "-o", dir.File("new.pot")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("3 captured strings, 3 added"), std::string::npos) << run.out;
  const std::string pot = ReadWholeFile(dir.File("new.pot"));
  EXPECT_NE(pot.find("msgctxt \"ID=00000008h\"\nmsgid \"\"\n\"Tab\\there, back\\\\slash,\\n\"\n\"new line\"\nmsgstr \"\""),
            std::string::npos)
      << pot;
  EXPECT_EQ(std::system(("msgfmt --check -o /dev/null " + dir.File("new.pot")).c_str()), 0);

  // Nothing untranslated ever reaches a dictionary: import leaves the empty messages out.
  run = RunQxdict({"import", dir.File("new.pot"), "-o", dir.File("out.d12")});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("no translated message"), std::string::npos) << run.err;
}

TEST(QxdictCapture, MergedIntoAPoFileWithoutTouchingItsTranslations) {
  TempDir dir;
  const std::string existing =
      "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
      "# a translator's note\n"
      "msgctxt \"ID=00000002h\"\nmsgid \"Continue\"\nmsgstr \"\xE7\xBB\xA7\xE7\xBB\xAD\"\n";
  const std::string po = dir.Write("zh.po", existing);
  const std::string capture = dir.Write("QX_Untranslated.txt", kCapture);
  ToolRun run = RunQxdict({"import-capture", capture, "--into", po, "-o", po});
  EXPECT_NE(run.status, 0);  // the PO file exists: replaced only with --force
  run = RunQxdict({"import-capture", capture, "--into", po, "-o", po, "--force"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("2 added"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1 already in"), std::string::npos) << run.out;
  const std::string merged = ReadWholeFile(po);
  EXPECT_EQ(merged.substr(0, existing.size()), existing);  // byte for byte, the translation included
  EXPECT_NE(merged.find("msgctxt \"ID=0000A001h\"\nmsgid \"Load game\"\nmsgstr \"\""), std::string::npos) << merged;
  EXPECT_EQ(merged.find("msgctxt \"ID=00000002h\"", existing.size()), std::string::npos);

  // The translated message goes into a dictionary; the captured ones wait for a translation.
  run = RunQxdict({"import", po, "-o", dir.File("out.d12")});
  ASSERT_EQ(run.status, 0) << run.err;
  QXCStringDict dict;
  ASSERT_EQ(dict.LoadFromTXTFileA(dir.File("out.d12").c_str()), 1u);
}

TEST(QxdictCapture, AMalformedLineIsRefusedWithItsNumber) {
  TempDir dir;
  const std::string capture = dir.Write("QX_Untranslated.txt", "ID=00000002h\tContinue\nid=2\tlower\nID=00000003h\tbad \\q\n");
  const ToolRun run = RunQxdict({"import-capture", capture, "-o", dir.File("new.pot")});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("line 2"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("line 3"), std::string::npos) << run.err;
  EXPECT_EQ(ReadWholeFile(dir.File("new.pot")), "");  // nothing written
}

}  // namespace
