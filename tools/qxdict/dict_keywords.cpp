/*
 * Scans dictionary texts line by line for the block keywords, and checks keys against the game's
 * key form. ForEachLine splits a text at each LF, drops one CR before it, and passes each line
 * with its number to a visitor that can stop early. FindKeywordLine and SwallowedKeys are built on
 * it. EndsBlockEarly copies the way a text is written back, and IsGameKey and ExplainNonGameKey
 * share HasGameKeyShape in a strict mode and a loose mode.
 */
#include "dict_keywords.h"

#include <cctype>
#include <cstring>


const char* const kBlockKeywords[6] = {"qadmo_res_ENG_Start",      "qadmo_res_ENG_End",
                                       "qadmo_res_CHI_Start",      "qadmo_res_CHI_End",
                                       "qadmo_res_Remark00_Start", "qadmo_res_Remark00_End"};

namespace {

// Calls visit(line start, line length, line number) for each line; line ends are LF or CR LF,
// and are not part of the line.
template <typename Visit>
void ForEachLine(const char* text, size_t size, Visit visit) {
  size_t number = 1;
  for (size_t start = 0; start <= size; ++number) {
    const void* lf = std::memchr(text + start, '\n', size - start);
    const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text) : size;
    size_t length = end - start;
    // Only a single CR before the LF is dropped.
    if (length > 0 && text[start + length - 1] == '\r') --length;
    if (!visit(text + start, length, number)) return;
    if (lf == nullptr) return;
    start = end + 1;
  }
}

bool IsHexDigit(char c, bool upperOnly) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (!upperOnly && c >= 'a' && c <= 'f');
}

// "ID=" + eight hexadecimal digits + "h"; `exact` also asks for the letter case the game writes.
bool HasGameKeyShape(const char* key, size_t size, bool exact) {
  // "ID=0000ABCDh" is exactly 12 characters, with "=" at index 2.
  if (size != 12 || key[2] != '=') return false;
  const auto is = [exact](char c, char wanted) {
    // In loose mode the letters I, D and h match in either case.
    return c == wanted || (!exact && std::tolower(static_cast<unsigned char>(c)) == std::tolower(wanted));
  };
  if (!is(key[0], 'I') || !is(key[1], 'D') || !is(key[11], 'h')) return false;
  for (size_t i = 3; i < 11; ++i) {
    if (!IsHexDigit(key[i], exact)) return false;
  }
  return true;
}

}  // namespace

bool FindKeywordLine(const char* text, size_t size, KeywordLine* found) {
  bool any = false;
  ForEachLine(text, size, [&](const char* line, size_t length, size_t number) {
    for (const char* keyword : kBlockKeywords) {
      // Only a whole line that matches exactly counts, so a keyword followed by spaces is not
      // found.
      if (length == std::strlen(keyword) && std::memcmp(line, keyword, length) == 0) {
        *found = {keyword, number};
        any = true;
        return false;
      }
    }
    return true;
  });
  return any;
}

bool EndsBlockEarly(const char* text, size_t size, const char* endKeyword) {
  std::string written(text, size);
  // Adding CR LF, as the writer does after each text, also catches a keyword at the very end: CHI
  // text "x\r\nqadmo_res_CHI_End" would close its block there.
  written += "\r\n";
  return written.find(std::string(endKeyword) + "\r\n") != std::string::npos;
}

std::vector<std::string> SwallowedKeys(const char* text, size_t size) {
  std::vector<std::string> keys;
  bool keyNext = false;
  ForEachLine(text, size, [&](const char* line, size_t length, size_t) {
    // The line after each ENG Start line is taken as a key; an ENG Start line that is the text's
    // last line gives no key.
    if (keyNext) keys.emplace_back(line, length);
    keyNext = length == std::strlen(kBlockKeywords[0]) && std::memcmp(line, kBlockKeywords[0], length) == 0;
    return true;
  });
  return keys;
}

bool IsGameKey(const char* key, size_t size) { return HasGameKeyShape(key, size, true); }

std::string ExplainNonGameKey(const char* key, size_t size) {
  if (HasGameKeyShape(key, size, false)) {
    std::string fixed(key, size);
    // The loose shape has already been confirmed, so only the letter case changes: "id=0000abcdH"
    // becomes "ID=0000ABCDh".
    fixed[0] = 'I';
    fixed[1] = 'D';
    for (size_t i = 3; i < 11; ++i) fixed[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(fixed[i])));
    fixed[11] = 'h';
    return "key must be written " + fixed + " (ID=, upper-case hexadecimal digits, h): the game asks for that form "
           "only and never finds this one";
  }
  return "key is not of the form ID=%08Xh (ID=, eight upper-case hexadecimal digits, h): the game never asks for it";
}
