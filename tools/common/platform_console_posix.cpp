// POSIX side of the tools' console: the bytes go to the descriptors as they are, through
// write(2) and never through stdio, so messages and data keep their order.
#include <unistd.h>

#include <cerrno>

#include "platform_console.h"

namespace {

bool g_outputFailed = false;

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool WriteStandardOutput(const char* data, size_t size) {
  if (WriteAll(1, data, size)) return true;
  g_outputFailed = true;
  return false;
}

bool WriteStandardError(const char* data, size_t size) { return WriteAll(2, data, size); }

bool StandardErrorIsTerminal() { return ::isatty(2) == 1; }

bool FinishStandardOutput() { return !g_outputFailed; }
