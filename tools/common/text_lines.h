// The lines of the small text files the tools read (a charset list, a capture of untranslated
// strings): ended by "\n" or "\r\n", numbered from 1 for messages. Empty lines and lines that start
// with '#' are comments and are not handed on.
#pragma once
#include <cstddef>
#include <string>
#include <utility>

template <typename Visit>  // void(size_t lineNumber, std::string line)
void ForEachContentLine(const std::string& text, Visit visit) {
  size_t lineNumber = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    visit(lineNumber, std::move(line));
  }
}
