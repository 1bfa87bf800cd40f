// qxdict's own additions to the tools' command-line conventions: the start of the commands that
// write a dictionary, and loading input dictionaries with the problem reported.
#pragma once
#include <string>
#include <vector>

#include "command_spec.h"
#include "dict_output.h"

// The start shared by the commands that write a dictionary or a PO file: parse the arguments, read
// --keep-first / --keep-last, and refuse the output file (an existing one without --force, or
// one of the operands) before any work is done. False: stop with *status.
struct OutputCommand {
  Arguments arguments;
  OutputTarget target;
  DuplicatePolicy policy = DuplicatePolicy::kRefuse;
};
bool StartOutputCommand(const CommandSpec& spec, int argc, char** argv, const char* outputOption,
                        OutputCommand* command, int* status);

class QXCStringDict;
// Loads an input dictionary; on failure reports the problem as the command's failure line.
bool LoadInputDict(const CommandSpec& spec, const std::string& path, QXCStringDict* dict);
// SortForLookup under the command's policy; a refusal names the source and the duplicate keys.
bool SortOrReport(const CommandSpec& spec, const std::string& source, DuplicatePolicy policy,
                  std::vector<DictTexts>* entries, std::vector<std::string>* duplicates);
