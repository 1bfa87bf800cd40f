// The module's capture of untranslated strings ("QX_Untranslated.txt"): one string a line, the
// dictionary key, a tab, the game's own text in UTF-8 with \\ \n \r \t and \xHH escapes; lines
// that begin with '#' are the module's notes.
#pragma once
#include <string>
#include <vector>

struct CapturedString {
  std::string key;   // "ID=%08Xh"
  std::string text;  // unescaped
  size_t line;       // from 1
};

// The strings of a capture file in file order, each key once (its first line). False, with the
// lines that cannot be read in *problems, when any line is malformed.
bool ParseCaptureFile(const std::string& content, std::vector<CapturedString>* strings,
                      std::vector<std::string>* problems);
