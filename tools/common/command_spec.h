// The command-line conventions shared by the tools' commands: options before, between or after
// the operands, "--name value" or "--name=value", "-o" for "--out", and "--help" on every command.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "output_file.h"

// The program's name as messages start with it ("qxdict"); each tool's main file defines it.
extern const char kToolName[];

struct OptionSpec {
  const char* name;  // "--force"
  bool takesValue;
};

struct CommandSpec {
  const char* name;
  const char* usage;  // operands and options, after "TOOL NAME"
  const char* help;   // what the command does, several lines
  std::vector<OptionSpec> options;
  size_t minOperands;
  size_t maxOperands;  // SIZE_MAX for any number
};

struct Arguments {
  std::vector<std::string> operands;
  std::map<std::string, std::string> values;
  std::set<std::string> flags;

  bool Has(const std::string& name) const { return flags.count(name) != 0 || values.count(name) != 0; }
  std::string Value(const std::string& name) const;
};

// kRun: go on. Otherwise the process ends with the returned status (help shown: 0; misuse: 2).
struct ParseOutcome {
  bool run;
  int status;
};
ParseOutcome ParseArguments(const CommandSpec& spec, int argc, char** argv, Arguments* out);
void PrintCommandHelp(const CommandSpec& spec);

// One line "TOOL NAME: message" on stderr; returns the failure status 1.
int ReportFailure(const CommandSpec& spec, const std::string& message);
// Misuse: the message and the usage line; returns 2.
int ReportMisuse(const CommandSpec& spec, const std::string& message);

OutputTarget OutputFromArguments(const Arguments& arguments, const char* outputOption = "--out");

// One command of a tool, for the tool's main: "TOOL NAME ARGUMENTS...".
struct ToolCommand {
  const char* name;
  int (*run)(int argc, char** argv);  // receives the arguments after the name
  const char* summary;                // null: a command left out of the list
};
// Runs the command argv[1] names. Without one, or for --help, -h or help, prints the list of
// commands and then `helpFooter`.
int RunToolCommand(const ToolCommand* commands, size_t count, int argc, char** argv, const char* helpFooter);
