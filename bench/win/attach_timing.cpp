// Whole attach of the module to the fixture game, as a player meets it: the time LoadLibraryW of
// qxloc.dll takes inside the game process (the game prints it with --attach-time). Two games:
// "near", the fixture game, whose three functions lie at the start of its code, and "deep", the
// same game with 32 MiB of code before them. Without data files beside the game, attach is the
// graphics bootstrap, the signature scan and the hooks; with --data, a 100,000-entry dictionary
// and the full GBK sheet of 24 x 24 glyphs lie beside every game, and attach is the whole start-up.
//
//   attach_timing.exe [--data] [BASELINE_DLL]
//
// With a baseline (another build of qxloc.dll, e.g. the one before a change), both games are also
// timed with it, interleaved in the same run. Prints the medians and the deep/near ratios.
// Not a test: run it under Wine and compare figures within one run only.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/win/full_data_set.h"

namespace {

std::string ProgramFolder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of("\\/"));
}

// Runs the game once and returns the attach time it printed, or a negative value.
double AttachMilliseconds(const std::string& game) {
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return -1;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info = {};
  std::string command = "\"" + game + "\" --attach-time canaries";
  const BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
  CloseHandle(writeEnd);
  std::string output;
  if (started) {
    char chunk[256];
    DWORD read = 0;
    while (ReadFile(readEnd, chunk, sizeof chunk, &read, nullptr) && read > 0) output.append(chunk, read);
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  CloseHandle(readEnd);
  double milliseconds = -1;
  const size_t at = output.find("attach ");
  if (output.find("module loaded") == std::string::npos || at == std::string::npos ||
      std::sscanf(output.c_str() + at, "attach %lf", &milliseconds) != 1) {
    std::printf("%s: unexpected output:\n%s\n", game.c_str(), output.c_str());
    return -1;
  }
  return milliseconds;
}

struct Game {
  std::string name;
  std::string path;
  std::vector<double> times;
  double Median() {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  }
  double Fastest() const { return *std::min_element(times.begin(), times.end()); }
};

// A copy of the game's folder with another module beside it.
bool CopyGameWithModule(const std::string& from, const std::string& to, const std::string& dll) {
  CreateDirectoryA(to.c_str(), nullptr);
  return CopyFileA((from + "\\ac3lhd_32.exe").c_str(), (to + "\\ac3lhd_32.exe").c_str(), FALSE) &&
         CopyFileA(dll.c_str(), (to + "\\qxloc.dll").c_str(), FALSE);
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = ProgramFolder();
  const bool data = argc > 1 && std::strcmp(argv[1], "--data") == 0;
  const char* baseline = argc > (data ? 2 : 1) ? argv[data ? 2 : 1] : nullptr;
  std::vector<Game> games = {{"near", folder + "\\near\\ac3lhd_32.exe", {}}, {"deep", folder + "\\deep\\ac3lhd_32.exe", {}}};
  if (baseline != nullptr) {
    for (const char* name : {"near", "deep"}) {
      const std::string copy = folder + "\\" + name + "-baseline";
      if (!CopyGameWithModule(folder + "\\" + name, copy, baseline)) {
        std::printf("cannot set up the baseline from %s\n", baseline);
        return 1;
      }
      games.push_back({std::string(name) + " (baseline)", copy + "\\ac3lhd_32.exe", {}});
    }
  }
  if (data) {
    for (const Game& game : games) WriteFullDataSetTo(FolderOf(game.path));
  }
  // Other work on the machine shifts single runs by tens of milliseconds: many interleaved rounds
  // (fewer with the data, where one attach takes seconds).
  const int rounds = data ? 5 : 11;
  for (int round = 0; round < rounds; ++round) {
    for (Game& game : games) {
      const double milliseconds = AttachMilliseconds(game.path);
      if (milliseconds < 0) return 1;
      game.times.push_back(milliseconds);
    }
  }
  if (data) {
    for (const Game& game : games) RemoveFullDataSet(FullDataSet{FolderOf(game.path)});
  }
  std::printf("attach %s, median of %d interleaved runs (Wine, emulated: compare within this run only)\n",
              data ? "with a 100,000-entry dictionary and the 24-pixel GBK sheet" : "without data files", rounds);
  // The fastest run too: on a loaded machine it is the one least disturbed by the neighbours.
  for (Game& game : games) {
    std::printf("  %-16s %9.1f ms   (fastest %.1f ms)\n", game.name.c_str(), game.Median(), game.Fastest());
  }
  std::printf("deep/near: %.2fx (deep - near %.1f ms; fastest runs %.2fx)\n", games[1].Median() / games[0].Median(),
              games[1].Median() - games[0].Median(), games[1].Fastest() / games[0].Fastest());
  if (games.size() == 4) {
    std::printf("deep/near with the baseline: %.2fx\n", games[3].Median() / games[2].Median());
    std::printf("deep: baseline/ours %.1fx (ours/baseline %.2f)\n", games[3].Median() / games[1].Median(),
                games[1].Median() / games[3].Median());
    std::printf("near: baseline/ours %.1fx (ours/baseline %.2f)\n", games[2].Median() / games[0].Median(),
                games[0].Median() / games[2].Median());
  }
  return 0;
}
