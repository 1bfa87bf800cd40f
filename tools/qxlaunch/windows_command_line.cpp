#include "windows_command_line.h"

std::string QuoteWindowsArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
  // Inside quotes, backslashes are literal except in front of a quote: there 2n backslashes
  // become n, and an odd one escapes the quote. So a run of backslashes is doubled where a quote
  // follows it, and also at the end, where the closing quote follows.
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      quoted.append(2 * backslashes + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  quoted += '"';
  return quoted;
}

std::string WindowsCommandLine(const std::string& program, const std::vector<std::string>& arguments) {
  // The program name is split by other rules (no escapes: it ends at the next quote), and a
  // Windows path holds no quote, so quotes around it are all it needs.
  std::string line = "\"" + program + "\"";
  for (const std::string& argument : arguments) line += " " + QuoteWindowsArgument(argument);
  return line;
}
