// Windows test support: runs a program as a shell would (the wide CreateProcessW, so a command line
// with any characters arrives intact) and collects what it wrote.
#pragma once
#include <windows.h>

#include <string>

class TempDir;

struct ProgramRun {
  DWORD status = 999;  // the exit code; 999 when the program did not start
  DWORD processId = 0;
  std::string out, err;  // as written, bytes unchanged
};

// `commandLine` is UTF-8. Without handles the standard output and error go to files in `scratch`
// and come back in the result; with them, there (and the result's texts stay empty). An empty
// `workingFolder` keeps this process's.
ProgramRun RunProgram(const std::string& commandLine, const TempDir& scratch, HANDLE out = nullptr,
                      HANDLE err = nullptr, const std::string& workingFolder = std::string());
