/*
 * Reads a capture file line by line. Each content line is split at its first tab into a key,
 * checked by IsGameKey, and an escaped text, which Unescape turns back into bytes. Bad lines are
 * collected as problems and parsing goes on, so one pass names all of them; a repeated key keeps
 * its first line.
 */
#include "capture_file.h"

#include <set>

#include "dict_keywords.h"
#include "text_lines.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes the module's escapes; false for an escape it never writes.
bool Unescape(const std::string& escaped, std::string* text) {
  text->clear();
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '\\') {
      *text += escaped[i];
      continue;
    }
    // A backslash as the last character has nothing to escape.
    if (++i == escaped.size()) return false;
    switch (escaped[i]) {
      case '\\': *text += '\\'; break;
      case 'n': *text += '\n'; break;
      case 'r': *text += '\r'; break;
      case 't': *text += '\t'; break;
      case 'x': {
        // \x takes exactly two hex digits of either case and yields any byte, e.g. "\x41" gives
        // "A".
        const int high = i + 1 < escaped.size() ? HexValue(escaped[i + 1]) : -1;
        const int low = i + 2 < escaped.size() ? HexValue(escaped[i + 2]) : -1;
        if (high < 0 || low < 0) return false;
        *text += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return true;
}

}  // namespace

bool ParseCaptureFile(const std::string& content, std::vector<CapturedString>* strings,
                      std::vector<std::string>* problems) {
  std::set<std::string> seen;
  ForEachContentLine(content, [&](size_t number, const std::string& line) {
    const size_t tab = line.find('\t');
    const std::string key = line.substr(0, tab);
    std::string text;
    if (tab == std::string::npos || !IsGameKey(key.data(), key.size())) {
      problems->push_back("line " + std::to_string(number) + ": not a captured string (the key \"ID=%08Xh\", a tab, the text)");
      return;
    }
    if (!Unescape(line.substr(tab + 1), &text)) {
      problems->push_back("line " + std::to_string(number) + ": an escape other than \\\\ \\n \\r \\t \\xHH");
      return;
    }
    // A later line with a key already seen is dropped without a problem.
    if (seen.insert(key).second) strings->push_back({key, text, number});
  });
  return problems->empty();
}
