// Windows test support: runs a program as a shell would (the wide CreateProcessW, so a command line
// with any characters arrives intact) and collects what it wrote.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

class TempDir;

struct ProgramRun {
  DWORD status = 999;  // the exit code; 999 when the program did not start
  DWORD processId = 0;
  std::string out, err;  // as written, bytes unchanged
};

// `commandLine` is UTF-8. Without handles the standard output and error go to files in `scratch`
// and come back in the result; with them, there (and the result's texts stay empty). An empty
// `workingFolder` keeps this process's. `beforeStart`, when given, sees the process created
// suspended, before its first instruction.
ProgramRun RunProgram(const std::string& commandLine, const TempDir& scratch, HANDLE out = nullptr,
                      HANDLE err = nullptr, const std::string& workingFolder = std::string(),
                      const std::function<void(const PROCESS_INFORMATION&)>& beforeStart = nullptr);

// The first process that needs a desktop makes Wine start its explorer.exe, which keeps that
// process's standard handles open until the wineserver ends: the output files of a run would stay
// locked. So a program that needs the desktop runs once first, its output going nowhere. False
// when it cannot be started.
bool StartWinesDesktop(const std::string& commandLine);
