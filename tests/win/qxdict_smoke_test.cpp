// The Windows build of qxdict, run as users run it: spawned as a process, with a small generated
// dictionary. Covers what differs from the host build: code page 936 through
// WideCharToMultiByte, the temporary file and the rename, and the console output.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "support/dict_text.h"
#include "support/temp_dir.h"
#include "text/string_dict.h"

namespace {

struct ToolRun {
  DWORD status;
  std::string out;
};

// Runs qxdict.exe (copied beside this program by the build) with its output going to a file.
ToolRun RunQxdict(const TempDir& dir, const std::string& arguments) {
  const std::string outPath = dir.File("stdout.txt");
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(out, INVALID_HANDLE_VALUE);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION process = {};
  std::string commandLine = "\"" + ProgramFolder() + "\\qxdict.exe\" " + arguments;
  ToolRun run = {999, ""};
  if (CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    WaitForSingleObject(process.hProcess, 120000);
    GetExitCodeProcess(process.hProcess, &run.status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(out);
  run.out = ReadWholeFile(outPath);
  return run;
}

TEST(QxdictSmoke, CheckAndConvertWorkUnderWindows) {
  TempDir dir;
  const std::string ni = "\xE4\xBD\xA0";           // in code page 936
  const std::string emoji = "\xF0\x9F\x98\x80";    // not in code page 936
  const std::string dict = dir.File("QX_Dat.d12");
  WriteWholeFile(dict, DictFileText({{DictKey(5), ni, "Hello"}, {DictKey(1), ni + emoji, "Hello there"},
                                     {DictKey(6), ni, "Hello"}}));

  ToolRun run = RunQxdict(dir, "check \"" + dict + "\"");
  EXPECT_EQ(run.status, 1u) << run.out;
  EXPECT_NE(run.out.find("entry 1 (ID=00000001h): out of order"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("entry 0 (ID=00000005h): the module's binary search does not find"), std::string::npos);
  EXPECT_NE(run.out.find("entry 1 (ID=00000001h): CHI text has characters that code page 936 cannot show (drawn as "
                         "\"?\"): U+1F600\r\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("U+4F60"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1 file, 3 entries: 3 errors, 0 notes"), std::string::npos) << run.out;

  const std::string binary = dir.File("QX_Dat.bin");
  run = RunQxdict(dir, "convert \"" + dict + "\" -o \"" + binary + "\" --to bin");
  ASSERT_EQ(run.status, 0u) << run.out;
  QXCStringDict loaded;
  ASSERT_EQ(loaded.LoadFromBINFileA(binary.c_str()), 3u);
  EXPECT_EQ(std::string(loaded.Entries()[1].chi), ni + emoji);
  EXPECT_EQ(std::string(loaded.Entries()[2].eng), DictKey(6));
  // No temporary file is left beside the output.
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(dir.File("*.tmp").c_str(), &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE);
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

}  // namespace
