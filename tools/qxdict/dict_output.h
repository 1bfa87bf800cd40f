// Writing dictionary files, streamed through the all-or-nothing output of output_file.h.
//
// The text-resource form has the layout the dictionary's own export (SaveToTXTFileA) writes,
// byte for byte after the header line, so the module reads back exactly these entries. The
// header line is the tool's own: it names the tool and, unless left out, the time of writing in
// UTC, so that a file under version control can be written again without a changed line. The
// binary form is the layout LoadFromBINFileA reads; the module itself has no writer for it.
#pragma once
#include <string>
#include <vector>

#include "output_file.h"
#include "text/string_dict.h"

struct TextDictOptions {
  bool timestamp = true;
};

// "qxdict VERSION text-resource file, written YYYY-MM-DD hh:mm:ss UTC", or without the time.
std::string TextDictHeaderLine(const TextDictOptions& options);

// The entries in the order given (sort them first). Refused: texts holding a NUL byte (the
// module would cut them there) and a file larger than the module loads.
bool WriteTextDict(const OutputTarget& target, const std::vector<StringEntry>& entries,
                   const TextDictOptions& options, std::string* error);
bool WriteBinaryDict(const OutputTarget& target, const std::vector<StringEntry>& entries, std::string* error);
