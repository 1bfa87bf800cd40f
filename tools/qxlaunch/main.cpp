// qxlaunch: starts the game with the module loaded before the game's first instruction runs, for
// players without a DLL loader.
#include <windows.h>

#include <string>

#include "command_spec.h"
#include "launch_with_module.h"
#include "platform_console.h"
#include "platform_files.h"
#include "program_image.h"
#include "textures/dds_header.h"
#include "win32_text.h"

extern const char kToolName[] = "qxlaunch";
extern const char kToolVersion[] = QXLAUNCH_VERSION;

namespace {

const char kDefaultGame[] = "ac3lhd_32.exe";
const char kDefaultModule[] = "qxloc.dll";

const OptionSpec kDllOption = {"--dll", true};
const OptionSpec kVersionOption = {"--version", false};

static_assert(kModuleLoadTimeoutMs == 60000, "the help text names the module's 60 seconds");
const CommandSpec kSpec = {
    "",
    "[--dll PATH] [GAME.exe [ARGUMENTS...]]",
    "Starts the game with the module already loaded: the game's process is created suspended, the\n"
    "module is loaded into it, and only then does the game run. No DLL loader is needed.\n\n"
    "  GAME.exe      the game; default ac3lhd_32.exe beside qxlaunch.exe\n"
    "  ARGUMENTS     passed to the game unchanged (options after GAME.exe are the game's)\n"
    "  --dll PATH    the module; default qxloc.dll beside qxlaunch.exe\n"
    "  --version     print qxlaunch's version\n\n"
    "The game runs in its own folder. qxlaunch waits for it and exits with the game's exit code.\n"
    "When the launch fails it says what failed (the game or the module not found, a game that is\n"
    "not a 32-bit Windows program, a module that does not load in it), ends the game's process if\n"
    "there was one, and exits with 1 (2 for a wrong command line). The module may take up to\n"
    "60 seconds to start in the game; past that the game is ended.\n\n"
    "Texture dumps (a QX_Dump folder beside the module) are DDS files: 128 header bytes, then the\n"
    "texels as the game handed them over. These formats get a DDS header that image editors open:\n",
    {kDllOption, kVersionOption},
    0,
    SIZE_MAX,
    true,
};

// The folder of qxlaunch.exe, with a trailing backslash.
std::string LauncherFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  path.erase(path.find_last_of(L"\\/") + 1);
  return Utf8FromWide(path);
}

// A full path: the game starts in another folder, and the module is loaded by its full path.
std::string FullPath(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), size, &full[0], nullptr);
  full.resize(length < size ? length : 0);
  return full.empty() ? path : Utf8FromWide(full);
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of("\\/") + 1); }

// Why a file is not the 32-bit Windows program (or DLL) it should be, or empty when it is one.
std::string WrongImage(const ImageInfo& image, ImageKind expected) {
  const bool wantDll = expected == ImageKind::kLibrary32;
  if (image.kind == expected) return "";
  switch (image.kind) {
    case ImageKind::kProgram32:
      return "a program, not a DLL";
    case ImageKind::kLibrary32:
      return "a DLL, not a program";
    case ImageKind::kOtherMachine:
      return image.machine == 0x014C ? "a 64-bit image" : "built for " + MachineName(image.machine);
    case ImageKind::kNotWindowsImage:
      break;
  }
  return wantDll ? "not a Windows DLL" : "not a Windows program";
}

// Refuses a game or module file that is missing or unreadable; true when it can be read.
bool CheckReadable(const std::string& what, const std::string& path) {
  int64_t size = 0;
  const InputProblem problem = ProbeInputFile(path, &size);
  if (problem == InputProblem::kNone) return true;
  ReportFailure(kSpec, what + " " + path + ": " + DescribeInputProblem(problem));
  return false;
}

ImageInfo ReadImageKind(const std::string& path) {
  std::string header;
  ReadFilePart(path, 0, kImageHeaderBytes, &header);
  return ClassifyImage(header);
}

// The game's exit code, or the launch's failure reported (after the game's process, if there was
// one, has been ended).
int FinishLaunch(const LaunchPlan& plan, const LaunchResult& result) {
  const std::string game = "game " + plan.game + ": ";
  const std::string module = "module " + plan.module + ": ";
  switch (result.outcome) {
    case LaunchOutcome::kGameEnded:
      return static_cast<int>(result.code);
    case LaunchOutcome::kCannotStart:
      return ReportFailure(kSpec, game + "Windows did not start it (" + SystemErrorText(result.code) + ")");
    case LaunchOutcome::kCannotPrepare:
      return ReportFailure(kSpec, module + "could not be handed to the game's process" +
                                      (result.code != 0 ? " (" + SystemErrorText(result.code) + ")" : "") +
                                      "; the game was ended");
    case LaunchOutcome::kModuleRefused: {
      const std::string why = WrongImage(ReadImageKind(plan.module), ImageKind::kLibrary32);
      return ReportFailure(kSpec, module + "could not be loaded into the game (" +
                                      (why.empty() ? "Windows refused it: a DLL it needs may be missing" : "it is " + why) +
                                      "); the game was ended");
    }
    case LaunchOutcome::kModuleTimedOut:
      return ReportFailure(kSpec, module + "did not finish loading in the game within " +
                                      std::to_string(kModuleLoadTimeoutMs / 1000) + " seconds; the game was ended");
    case LaunchOutcome::kEndedWhileLoading:
      return ReportFailure(kSpec, game + "ended with exit code " + std::to_string(result.code) +
                                      " while the module " + plan.module + " was loading");
    case LaunchOutcome::kLoadingCutShort:
      return ReportFailure(kSpec, module + "its loading in the game ended without it (the loading thread's exit code "
                                           "was " + std::to_string(result.code) + "); the game was ended");
    case LaunchOutcome::kCannotResume:
      // Named by its process as well: a player may have to find it among several copies.
      return ReportFailure(kSpec, "game " + plan.game + " (process " + std::to_string(result.processId) +
                                      "): could not be resumed after the module loaded (" +
                                      SystemErrorText(result.code) + "); the game was ended");
  }
  return 1;
}

int Run(const CommandArguments& argv) {
  Arguments arguments;
  const ParseOutcome parsed = ParseArguments(kSpec, argv, &arguments);
  if (!parsed.run) {
    if (parsed.status == 0) PrintOut("%s", DdsDescribedFormats());
    return parsed.status;
  }
  if (arguments.Has("--version")) {
    PrintOut("%s %s\n", kToolName, kToolVersion);
    return 0;
  }
  LaunchPlan plan;
  plan.game = FullPath(arguments.operands.empty() ? LauncherFolder() + kDefaultGame : arguments.operands[0]);
  plan.module = FullPath(arguments.Has("--dll") ? arguments.Value("--dll") : LauncherFolder() + kDefaultModule);
  plan.folder = FolderOf(plan.game);
  if (!arguments.operands.empty()) plan.arguments.assign(arguments.operands.begin() + 1, arguments.operands.end());

  // Everything that can be known from the files is refused before a process exists.
  if (!CheckReadable("game", plan.game)) return 1;
  const std::string wrongImage = WrongImage(ReadImageKind(plan.game), ImageKind::kProgram32);
  if (!wrongImage.empty()) {
    return ReportFailure(kSpec, "game " + plan.game + ": not a 32-bit Windows program: it is " + wrongImage);
  }
  if (!CheckReadable("module", plan.module)) return 1;
  return FinishLaunch(plan, LaunchWithModule(plan));
}

}  // namespace

int main(int argc, char** argv) {
  const int status = Run(CommandLineArguments(argc, argv));
  FinishStandardOutput();
  return status;
}
