// The Windows build of qxdict, run as users run it: spawned as a process, with small generated
// dictionaries. Covers what differs from the host build: code page 936 through
// WideCharToMultiByte, the temporary file and the rename, names outside the system code page
// (wide command line, wide file functions), and the output: UTF-8 bytes when redirected, text
// through the console's wide function when it goes to a console.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/dict_text.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "text/string_dict.h"

namespace {

const std::string kNiHao = "\xE4\xBD\xA0\xE5\xA5\xBD";   // 你好
const std::string kZaiJian = "\xE5\x86\x8D\xE8\xA7\x81";  // 再见
const std::string kCiDian = "\xE8\xAF\x8D\xE5\x85\xB8";   // 词典
const std::string kFolder = "\xE6\x96\x87\xE4\xBB\xB6\xE5\xA4\xB9";  // 文件夹

std::wstring Wide(const std::string& utf8) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], units);
  return wide;
}

void WriteWide(const std::string& path, const std::string& content) {
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(file);
}

std::string ReadWide(const std::string& path) {
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string content(GetFileSize(file, nullptr), '\0');
  DWORD read = 0;
  if (!content.empty()) ReadFile(file, &content[0], static_cast<DWORD>(content.size()), &read, nullptr);
  CloseHandle(file);
  content.resize(read);
  return content;
}

// TempDir removes what its 8-bit functions can name; files named in other scripts go first.
void RemoveWideTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring child = folder + L"\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveWideTree(child);
      RemoveDirectoryW(child.c_str());
    } else {
      SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(child.c_str());
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

using ToolRun = ProgramRun;

// Runs qxdict.exe (copied beside this program by the build) as a shell would. `arguments` is
// UTF-8. Without handles the output goes to files; with them, there.
ToolRun RunQxdict(const TempDir& dir, const std::string& arguments, HANDLE out = nullptr, HANDLE err = nullptr) {
  return RunProgram("\"" + ProgramFolder() + "\\qxdict.exe\" " + arguments, dir, out, err);
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::vector<DictTextEntry> LoadedEntries(const std::string& content) {
  QXCStringDict dict;
  std::vector<DictTextEntry> entries;
  if (dict.LoadFromTXTStringA(content.c_str()) == 0) return entries;
  for (uint32_t i = 0; i < dict.Count(); ++i) {
    const StringEntry& e = dict.Entries()[i];
    entries.push_back({std::string(e.eng, e.engLength), std::string(e.chi, e.chiLength),
                       std::string(e.remark, e.remarkLength)});
  }
  return entries;
}

bool SameEntries(const std::vector<DictTextEntry>& a, const std::vector<DictTextEntry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].eng != b[i].eng || a[i].chi != b[i].chi || a[i].remark != b[i].remark) return false;
  }
  return true;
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
  // Redirected output is the UTF-8 bytes, line ends as written.
  EXPECT_NE(run.out.find("entry 1 (ID=00000001h): CHI text has characters that code page 936 cannot show (drawn as "
                         "\"?\"): U+1F600\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("U+4F60"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1 file, 3 entries: 3 errors, 0 notes"), std::string::npos) << run.out;

  const std::string binary = dir.File("QX_Dat.bin");
  run = RunQxdict(dir, "convert \"" + dict + "\" -o \"" + binary + "\" --to bin");
  ASSERT_EQ(run.status, 0u) << run.out << run.err;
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

class QxdictNamesTest : public ::testing::Test {
 protected:
  void TearDown() override { RemoveWideTree(Wide(dir_.path())); }
  TempDir dir_;
};

// File and folder names outside the system code page (Wine's is 1252 here): the command line
// arrives intact, every input and output is found, and what the tool prints names them in UTF-8.
// Before, such a file "could not be read".
TEST_F(QxdictNamesTest, NamesInChineseWork) {
  const std::string folder = dir_.File(kFolder);
  ASSERT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr));
  const std::string dict = folder + "\\" + kCiDian + ".d12";
  const std::vector<DictTextEntry> entries = {{DictKey(2), kZaiJian, "Bye!!"}, {DictKey(1), kNiHao, "Hello"}};
  WriteWide(dict, DictFileText(entries));

  ToolRun run = RunQxdict(dir_, "check " + Quoted(dict));
  EXPECT_EQ(run.status, 1u) << run.out << run.err;
  EXPECT_NE(run.out.find(dict + ": entry 1 (ID=00000001h): out of order"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1 file, 2 entries: 2 errors, 0 notes\n"), std::string::npos) << run.out;

  // Chinese text on redirected output: UTF-8 bytes, exactly.
  run = RunQxdict(dir_, "get " + Quoted(dict) + " 2");
  EXPECT_EQ(run.status, 0u) << run.err;
  EXPECT_EQ(run.out, "ID=00000002h (entry 0)\nENG: ID=00000002h\nCHI: " + kZaiJian + "\nRemark00: Bye!!\n");

  // Outputs in the Chinese folder under Chinese names, through both loaders.
  const std::string sorted = folder + "\\" + kCiDian + "-sorted.d12";
  const std::string binary = folder + "\\" + kCiDian + ".bin";
  const std::string back = folder + "\\" + kCiDian + "-back.d12";
  run = RunQxdict(dir_, "sort " + Quoted(dict) + " -o " + Quoted(sorted));
  ASSERT_EQ(run.status, 0u) << run.err;
  EXPECT_EQ(run.out, dict + ": 2 entries written to " + sorted + " in key order\n");
  EXPECT_TRUE(SameEntries(LoadedEntries(ReadWide(sorted)), {entries[1], entries[0]}));
  ASSERT_EQ(RunQxdict(dir_, "convert " + Quoted(sorted) + " -o " + Quoted(binary) + " --to bin").status, 0u);
  run = RunQxdict(dir_, "convert " + Quoted(binary) + " -o " + Quoted(back) + " --to text");
  ASSERT_EQ(run.status, 0u) << run.err;
  EXPECT_TRUE(SameEntries(LoadedEntries(ReadWide(back)), {entries[1], entries[0]}));

  // Forward slashes name the same files, also where the loaders open them by their 8-bit name.
  std::string slashed = dir_.Write("plain.d12", ReadWide(sorted));
  for (char& c : slashed) c = c == '\\' ? '/' : c;
  run = RunQxdict(dir_, "check " + Quoted(slashed));
  EXPECT_EQ(run.status, 0u) << run.out << run.err;

  // --force replaces an ordinary file, but not a read-only one.
  ASSERT_TRUE(SetFileAttributesW(Wide(back).c_str(), FILE_ATTRIBUTE_READONLY));
  run = RunQxdict(dir_, "sort " + Quoted(dict) + " -o " + Quoted(back) + " --force");
  EXPECT_EQ(run.status, 1u);
  EXPECT_NE(run.err.find(back + ": is read-only, and --force does not replace a read-only file"), std::string::npos)
      << run.err;
  EXPECT_EQ(RunQxdict(dir_, "sort " + Quoted(dict) + " -o " + Quoted(sorted) + " --force").status, 0u);

  run = RunQxdict(dir_, "check " + Quoted(folder + "\\" + kCiDian + "2.d12"));
  EXPECT_EQ(run.out.find(folder + "\\" + kCiDian + "2.d12: does not exist\n"), 0u) << run.out;
}

// On a console, Chinese shows as text: the tool writes UTF-16 through WriteConsoleW and leaves
// the console's code page alone. Read back from the console's screen buffer, as a person sees it.
TEST_F(QxdictNamesTest, ConsoleShowsChineseAsText) {
  const std::string dict = dir_.File(kCiDian + ".d12");
  WriteWide(dict, DictFileText({{DictKey(1), kNiHao, "Hello"}}));

  // A console of this process's own; its standard handles (ctest's pipes) are kept for gtest.
  const HANDLE savedOut = GetStdHandle(STD_OUTPUT_HANDLE), savedErr = GetStdHandle(STD_ERROR_HANDLE);
  FreeConsole();
  ASSERT_TRUE(AllocConsole());
  SetStdHandle(STD_OUTPUT_HANDLE, savedOut);
  SetStdHandle(STD_ERROR_HANDLE, savedErr);
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(console, INVALID_HANDLE_VALUE);
  const UINT codePage = GetConsoleOutputCP();

  const ToolRun run = RunQxdict(dir_, "get " + Quoted(dict) + " 1", console, console);
  EXPECT_EQ(run.status, 0u);
  EXPECT_EQ(GetConsoleOutputCP(), codePage);

  CONSOLE_SCREEN_BUFFER_INFO info;
  ASSERT_TRUE(GetConsoleScreenBufferInfo(console, &info));
  std::wstring screen;
  for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
    std::wstring line(static_cast<size_t>(info.dwSize.X), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(console, &line[0], static_cast<DWORD>(line.size()), {0, row}, &read);
    line.resize(read);
    line.erase(line.find_last_not_of(L' ') + 1);
    screen += line + L"\n";
  }
  // The console stays: under Wine, freeing a console made by AllocConsole ends the process.
  CloseHandle(console);
  EXPECT_NE(screen.find(L"CHI: \u4F60\u597D\n"), std::wstring::npos) << "screen has " << screen.size() << " characters";
  EXPECT_NE(screen.find(L"Remark00: Hello\n"), std::wstring::npos);
}

}  // namespace
