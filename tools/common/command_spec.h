// The command-line conventions shared by the tools' commands: options before, between or after
// the operands, "--name value" or "--name=value", "-o" for "--out", "-" for the standard output,
// and "--help" on every command. Each tool's main dispatches through RunToolCommand, which adds
// "TOOL help COMMAND" and "TOOL --version".
#pragma once
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "output_file.h"

// The program's name as messages start with it ("qxdict") and its version; each tool's main file
// defines them.
extern const char kToolName[];
extern const char kToolVersion[];

// The arguments a command receives: those after its name, UTF-8.
using CommandArguments = std::vector<std::string>;

struct OptionSpec {
  const char* name;  // "--force"
  bool takesValue;
};

// Options the commands that write a file share. Constants, so the commands' specs can use them
// during static initialisation in any order.
constexpr OptionSpec kOutOption = {"--out", true};
constexpr OptionSpec kForceOption = {"--force", false};

struct CommandSpec {
  const char* name;   // "" for a tool that is one command: messages then start "TOOL: "
  const char* usage;  // operands and options, after "TOOL NAME"
  const char* help;   // what the command does, several lines
  std::vector<OptionSpec> options;
  size_t minOperands;
  size_t maxOperands;  // SIZE_MAX for any number
  // Options only before the first operand: what follows it is passed on unread (a program and
  // its own arguments).
  bool optionsBeforeOperandsOnly = false;
};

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
ParseOutcome ParseArguments(const CommandSpec& spec, const CommandArguments& argv, Arguments* out);
void PrintCommandHelp(const CommandSpec& spec);

// One line "TOOL NAME: message" on stderr; returns the failure status 1.
int ReportFailure(const CommandSpec& spec, const std::string& message);
// Misuse: the message and the usage line; returns 2.
int ReportMisuse(const CommandSpec& spec, const std::string& message);

OutputTarget OutputFromArguments(const Arguments& arguments, const char* outputOption = "--out");

// What a command says when it is done. It goes to stdout, or to stderr when the written content
// itself goes to stdout.
void PrintSummary(const OutputTarget& target, const std::string& line);

// "1 entry", "2 entries".
std::string Counted(size_t n, const char* one, const char* many);

// One command of a tool, for the tool's main: "TOOL NAME ARGUMENTS...".
struct ToolCommand {
  const char* name;
  int (*run)(const CommandArguments& argv);  // receives the arguments after the name
  const char* summary;                       // null: a command left out of the list
};
// The whole run of a tool: reads the command line (on Windows in its wide form), runs the command
// it names and makes sure the standard output took everything. Without a command, or for --help,
// -h or help, prints the list of commands and then `helpFooter`; "help COMMAND" is the command's
// own help; --version prints the version.
int RunToolCommand(const ToolCommand* commands, size_t count, int argc, char** argv, const char* helpFooter);
