// Reading a dictionary file the way the module reads it: through QXCStringDict's own loaders. A
// file that begins with the binary format word goes to the binary loader, anything else to the
// text-resource loader, the one the game uses.
#pragma once
#include <cstdint>
#include <string>

#include "text/string_dict.h"

enum class DictFileKind { kText, kBinary };

struct DictLoadProblem {
  std::string message;  // what is wrong, for a line "FILE: message"
  bool hasEntry = false;
  uint32_t entry = 0;   // zero-based, as the loader counts
};

// False with the problem described when the loader refuses the file.
bool LoadDictFile(const std::string& path, QXCStringDict* dict, DictFileKind* kind, DictLoadProblem* problem);
// "FILE: message" or "FILE: entry N: message".
std::string DescribeLoadProblem(const std::string& path, const DictLoadProblem& problem);
