// The tool's command-line conventions, shared by every command: options before, between or after
// the operands, "--name value" or "--name=value", "-o" for "--out", "-" for the standard output,
// and "--help" on every command.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dict_entries.h"
#include "dict_output.h"
#include "output_file.h"
#include "platform_console.h"

struct OptionSpec {
  const char* name;  // "--force"
  bool takesValue;
};

struct CommandSpec {
  const char* name;
  const char* usage;  // operands and options, after "qxdict NAME"
  const char* help;   // what the command does, several lines
  std::vector<OptionSpec> options;
  size_t minOperands;
  size_t maxOperands;  // SIZE_MAX for any number
};

// Options every command that writes a dictionary shares, for its spec and its help. Constants,
// so the commands' specs can use them during static initialisation in any order.
constexpr OptionSpec kOutOption = {"--out", true};
constexpr OptionSpec kForceOption = {"--force", false};
constexpr OptionSpec kNoTimestampOption = {"--no-timestamp", false};
#define QXDICT_DICT_OUTPUT_HELP                                                                  \
  "OUT is written completely or not at all; an existing OUT is refused unless --force, which\n" \
  "replaces it (never appends; a read-only file or a symbolic link is refused all the same).\n" \
  "-o - writes to the standard output.\n"                                                        \
  "  --no-timestamp   leave the time of writing out of the header line (for files under\n"     \
  "                   version control); otherwise it is stated in UTC\n"

struct Arguments {
  std::vector<std::string> operands;
  std::map<std::string, std::string> values;
  std::set<std::string> flags;

  bool Has(const std::string& name) const { return flags.count(name) != 0 || values.count(name) != 0; }
  std::string Value(const std::string& name) const;
};

// Whether to go on; otherwise the process ends with `status` (help shown: 0; misuse: 2).
struct ParseOutcome {
  bool run;
  int status;
};
ParseOutcome ParseArguments(const CommandSpec& spec, const std::vector<std::string>& argv, Arguments* out);
void PrintCommandHelp(const CommandSpec& spec);

// One line "qxdict NAME: message" on stderr; returns the failure status 1.
int ReportFailure(const CommandSpec& spec, const std::string& message);
// Misuse: the message and the usage line; returns 2.
int ReportMisuse(const CommandSpec& spec, const std::string& message);

OutputTarget OutputFromArguments(const Arguments& arguments, const char* outputOption = "--out");
TextDictOptions TextOptionsFromArguments(const Arguments& arguments);

// The start shared by the commands that write a dictionary or a PO file: parse the arguments, read
// --keep-first / --keep-last, and refuse the output (an existing file without --force, or one of
// the operands) before any work is done. False: stop with *status.
struct OutputCommand {
  Arguments arguments;
  OutputTarget target;
  DuplicatePolicy policy = DuplicatePolicy::kRefuse;
};
bool StartOutputCommand(const CommandSpec& spec, const std::vector<std::string>& argv,
                        const std::vector<const char*>& outputOptions, OutputCommand* command, int* status);

// What a command says when it is done. It goes to stdout, or to stderr when the written content
// itself goes to stdout.
void PrintSummary(const OutputTarget& target, const std::string& line);

class QXCStringDict;
// Loads an input dictionary; on failure reports the problem as the command's failure line.
bool LoadInputDict(const CommandSpec& spec, const std::string& path, QXCStringDict* dict);
// SortForLookup under the command's policy; a refusal names the source and the duplicate keys.
bool SortOrReport(const CommandSpec& spec, const std::string& source, DuplicatePolicy policy,
                  std::vector<StringEntry>* entries, std::vector<std::string>* duplicates);
// "1 entry", "2 entries".
std::string Counted(size_t n, const char* one, const char* many);
