/*
 * Starts a program with CreateProcessW, waits for it, and reports its exit code. Its standard
 * output and error go to the caller's handles, or, when none are given, to freshly created files
 * in the scratch folder. Those files are closed before being read back, so everything the child
 * wrote is included. The command line and working folder are converted from UTF-8 first.
 */
#include "support/run_program.h"

#include "support/temp_dir.h"

namespace {

std::wstring Wide(const std::string& utf8) {
  // The first call passes no buffer and only measures the UTF-16 length. Empty input gives 0 units
  // and an empty string, and the second call is skipped.
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(units), L'\0');
  if (units > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], units);
  return wide;
}

}  // namespace

ProgramRun RunProgram(const std::string& commandLine, const TempDir& scratch, HANDLE out, HANDLE err,
                      const std::string& workingFolder,
                      const std::function<void(const PROCESS_INFORMATION&)>& beforeStart) {
  const std::string outPath = scratch.File("stdout.txt"), errPath = scratch.File("stderr.txt");
  // The handles must be inheritable, and CreateProcessW must be told to inherit, before the child
  // can use them as its standard handles.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  const bool toFiles = out == nullptr;
  if (toFiles) {
    out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
    err = CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into its command line, so it is given a modifiable copy.
  std::wstring line = Wide(commandLine);
  const std::wstring folder = Wide(workingFolder);
  ProgramRun run;
  // The process starts suspended only when there is a callback, and it is resumed as soon as the
  // callback returns.
  const DWORD flags = beforeStart ? CREATE_SUSPENDED : 0;
  if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, flags, nullptr,
                     folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    run.processId = process.dwProcessId;
    if (beforeStart) {
      beforeStart(process);
      ResumeThread(process.hThread);
    }
    // The wait lasts at most five minutes. A program still running after that reports STILL_ACTIVE
    // as its status.
    WaitForSingleObject(process.hProcess, 300000);
    GetExitCodeProcess(process.hProcess, &run.status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  // Only the files opened here are closed and read; handles passed in by the caller remain the
  // caller's.
  if (toFiles) {
    CloseHandle(out);
    CloseHandle(err);
    run.out = ReadWholeFile(outPath);
    run.err = ReadWholeFile(errPath);
  }
  return run;
}

bool StartWinesDesktop(const std::string& commandLine) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // All three standard handles point at NUL, so this run leaves no output file that Wine's
  // explorer could keep locked.
  startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
  PROCESS_INFORMATION process = {};
  std::wstring line = Wide(commandLine);
  const bool started =
      CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process) != 0;
  if (started) {
    WaitForSingleObject(process.hProcess, 300000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(nul);
  return started;
}
