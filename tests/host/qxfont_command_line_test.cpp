// qxfont's command line as the tools share it: "-o -" for the standard output, --version, and
// "qxfont help COMMAND".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qxfont_testing.h"
#include "support/temp_dir.h"

namespace {

const std::string kFont = QXFONT_TEST_FONT;

// What goes to "-" is byte for byte what goes to a file; the summary then moves to stderr, so the
// standard output holds the sheet or the picture alone.
TEST(QxfontCommandLineTest, DashWritesTheOutputToStandardOutput) {
  TempDir dir;
  const std::string charset = dir.Write("c.txt", "A\xE4\xBD\xA0");
  const std::string sheet = dir.File("s.d02");
  const std::vector<std::string> build = {"build", kFont, "--charset", charset, "--cell", "12", "--jobs", "1"};
  const std::vector<std::string> show = {"show", sheet, "--chars", "A\xE4\xBD\xA0", "--scale", "1"};
  const struct {
    const char* name;
    const std::vector<std::string>& arguments;
    std::string file;
  } cases[] = {{"build", build, sheet}, {"show", show, dir.File("p.png")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> toFile = c.arguments, toOutput = c.arguments;
    toFile.insert(toFile.end(), {"-o", c.file});
    toOutput.insert(toOutput.end(), {"-o", "-"});
    const ToolRun file = RunQxfont(toFile);
    ASSERT_EQ(file.status, 0) << file.err;
    EXPECT_NE(file.out.find(c.file + ": "), std::string::npos) << file.out;
    const ToolRun piped = RunQxfont(toOutput);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, ReadWholeFile(c.file));
    EXPECT_NE(piped.err.find("standard output: "), std::string::npos) << piped.err;
  }
}

TEST(QxfontCommandLineTest, VersionAndHelpForOneCommand) {
  const ToolRun version = RunQxfont({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "qxfont " QXFONT_VERSION "\n");
  const ToolRun help = RunQxfont({"help", "show"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, RunQxfont({"show", "--help"}).out);
  EXPECT_NE(help.out.find("usage: qxfont show "), std::string::npos) << help.out;
  const ToolRun unknown = RunQxfont({"help", "frobnicate"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("qxfont: unknown command \"frobnicate\""), std::string::npos) << unknown.err;
  EXPECT_NE(RunQxfont({"--help"}).out.find("\"qxfont help COMMAND\""), std::string::npos);
}

}  // namespace
