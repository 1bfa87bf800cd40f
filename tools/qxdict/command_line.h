// qxdict's own additions to the tools' command-line conventions: the options and the start of the
// commands that write a dictionary, and loading input dictionaries with the problem reported.
#pragma once
#include <string>
#include <vector>

#include "command_spec.h"
#include "dict_entries.h"
#include "dict_output.h"
#include "platform_console.h"

constexpr OptionSpec kNoTimestampOption = {"--no-timestamp", false};
#define QXDICT_DICT_OUTPUT_HELP                                                                  \
  "OUT is written completely or not at all; an existing OUT is refused unless --force, which\n" \
  "replaces it (never appends; a read-only file or a symbolic link is refused all the same).\n" \
  "-o - writes to the standard output.\n"                                                        \
  "  --no-timestamp   leave the time of writing out of the header line (for files under\n"     \
  "                   version control); otherwise it is stated in UTC\n"

TextDictOptions TextOptionsFromArguments(const Arguments& arguments);

// The start shared by the commands that write a dictionary or a PO file: parse the arguments, read
// --keep-first / --keep-last, and refuse the output (an existing file without --force, or one of
// the operands) before any work is done. False: stop with *status.
struct OutputCommand {
  Arguments arguments;
  OutputTarget target;
  DuplicatePolicy policy = DuplicatePolicy::kRefuse;
};
bool StartOutputCommand(const CommandSpec& spec, const CommandArguments& argv,
                        const std::vector<const char*>& outputOptions, OutputCommand* command, int* status);

class QXCStringDict;
// Loads an input dictionary; on failure reports the problem as the command's failure line.
bool LoadInputDict(const CommandSpec& spec, const std::string& path, QXCStringDict* dict);
// SortForLookup under the command's policy; a refusal names the source and the duplicate keys.
bool SortOrReport(const CommandSpec& spec, const std::string& source, DuplicatePolicy policy,
                  std::vector<StringEntry>* entries, std::vector<std::string>* duplicates);
