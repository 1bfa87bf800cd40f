// Writing dictionary files, each through the all-or-nothing output of output_file.h.
//
// The text-resource form is always written by the dictionary's own export (SaveToTXTFileA), so
// its layout is byte for byte the module's. The binary form is the layout LoadFromBINFileA reads;
// the module itself has no writer for it.
#pragma once
#include <string>
#include <vector>

#include "dict_entries.h"
#include "output_file.h"
#include "text/string_dict.h"

bool WriteTextDict(const OutputTarget& target, const QXCStringDict& dict, std::string* error);
// The entries in the order given (sort them first). Texts holding a NUL byte are refused: the
// dictionary's editing operations take C strings and would cut them there.
bool WriteTextDict(const OutputTarget& target, const std::vector<DictTexts>& entries, std::string* error);
bool WriteBinaryDict(const OutputTarget& target, const QXCStringDict& dict, std::string* error);
