// Reading a dictionary file the way the module reads it: through QXCStringDict's own loaders. A
// file that begins with the binary format word goes to the binary loader, anything else to the
// text-resource loader, the one the game uses.
//
// On Windows the loaders' 8-bit paths cannot name every file. A text-resource file whose name
// has no form in the system code page is read with the wide functions and handed to the same
// parser in memory (LoadFromTXTStringA); a binary one is opened by its short name.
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

// False with the problem described when the file cannot be read or the loader refuses it.
bool LoadDictFile(const std::string& path, QXCStringDict* dict, DictFileKind* kind, DictLoadProblem* problem);
// The same, but a text-resource file whose keyword lines end in a bare LF is taken with every
// bare LF turned into CR LF (*repaired says so): convert's way to mend a file that an editor
// saved with LF line ends.
bool LoadDictFileRepairingLineEnds(const std::string& path, QXCStringDict* dict, DictFileKind* kind,
                                   DictLoadProblem* problem, bool* repaired);
// "FILE: message" or "FILE: entry N: message".
std::string DescribeLoadProblem(const std::string& path, const DictLoadProblem& problem);

// True when a line that begins with a keyword ("qadmo_res_...") ends in LF without CR: the
// module needs CR LF after every keyword. *line receives the first such line (from 1).
bool FindLfOnlyKeywordLine(const char* content, size_t size, size_t* line);
// The command that rewrites a file with CR LF line ends, for messages.
std::string RepairCommand(const std::string& path);
