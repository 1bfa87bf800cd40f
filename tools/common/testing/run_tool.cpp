/*
 * Runs a built program as a child with its standard output and error sent to two files made by
 * mkstemp, then waits for it and returns its exit status and both outputs. Each file is read and
 * unlinked only after the child has ended.
 */
#include "run_tool.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

std::string TakeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  ::unlink(path.c_str());
  return content.str();
}

}  // namespace

ToolRun RunTool(const std::string& program, const std::vector<std::string>& arguments) {
  char outName[] = "/tmp/qxtool-out-XXXXXX";
  char errName[] = "/tmp/qxtool-err-XXXXXX";
  const int outFd = ::mkstemp(outName);
  const int errFd = ::mkstemp(errName);
  std::vector<char*> argv;
  std::string name = program;
  argv.push_back(&name[0]);
  // execv takes non-const char pointers, so the name and arguments are copied into strings that
  // stay alive until the call.
  std::vector<std::string> copies(arguments);
  for (std::string& argument : copies) argv.push_back(&argument[0]);
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(outFd);
  ::close(errFd);
  int status = 0;
  ::waitpid(child, &status, 0);
  ToolRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = TakeFile(outName);
  run.err = TakeFile(errName);
  return run;
}
