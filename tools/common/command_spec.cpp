/*
 * Parses a command's arguments against its CommandSpec and routes a tool's command line to the
 * command it names. RunToolCommand reads the arguments and passes them to Dispatch. Dispatch
 * answers version and help requests itself, or finds the ToolCommand by name and calls its run
 * function with the rest of the arguments. ParseArguments fills Arguments with operands, flags and
 * option values. It prints help or a usage message itself and returns the status to end with. The
 * statuses are 0 for success or help, 1 for failure and 2 for misuse.
 */
#include "command_spec.h"

#include "platform_console.h"

std::string Arguments::Value(const std::string& name) const {
  const auto found = values.find(name);
  return found == values.end() ? std::string() : found->second;
}

namespace {

// "qxdict check", or "qxlaunch" for a tool that is one command.
std::string CommandTitle(const CommandSpec& spec) {
  return *spec.name != 0 ? std::string(kToolName) + " " + spec.name : std::string(kToolName);
}

}  // namespace

void PrintCommandHelp(const CommandSpec& spec) {
  PrintOut("usage: %s %s\n\n%s", CommandTitle(spec).c_str(), spec.usage, spec.help);
}

int ReportFailure(const CommandSpec& spec, const std::string& message) {
  PrintErr("%s: %s\n", CommandTitle(spec).c_str(), message.c_str());
  return 1;
}

int ReportMisuse(const CommandSpec& spec, const std::string& message) {
  const std::string title = CommandTitle(spec);
  PrintErr("%s: %s\nusage: %s %s\n", title.c_str(), message.c_str(), title.c_str(), spec.usage);
  return 2;
}

// Options and operands may interleave. After "--", or after the first operand when
// optionsBeforeOperandsOnly is set, every argument is an operand.
ParseOutcome ParseArguments(const CommandSpec& spec, const CommandArguments& argv, Arguments* out) {
  bool operandsOnly = false;
  for (size_t i = 0; i < argv.size(); ++i) {
    std::string argument = argv[i];
    // A lone "-" is shorter than two characters, so it is an operand; that is how the standard
    // output is named.
    if (operandsOnly || argument.size() < 2 || argument[0] != '-') {
      out->operands.push_back(argument);
      operandsOnly = operandsOnly || spec.optionsBeforeOperandsOnly;
      continue;
    }
    if (argument == "--") {
      operandsOnly = true;
      continue;
    }
    if (argument == "--help" || argument == "-h") {
      PrintCommandHelp(spec);
      return {false, 0};
    }
    // Only the exact "-o" is rewritten, and this happens before the "=" split, so "-o=FILE" ends
    // up as an unknown option.
    if (argument == "-o") argument = "--out";
    std::string inlineValue;
    bool hasInlineValue = false;
    const size_t equals = argument.find('=');
    // Only long options split, at the first "=": "--out=a=b" gives the name --out and the value
    // "a=b".
    if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      inlineValue = argument.substr(equals + 1);
      argument.resize(equals);
      hasInlineValue = true;
    }
    const OptionSpec* option = nullptr;
    // If a spec lists a name twice, the last matching entry wins.
    for (const OptionSpec& candidate : spec.options) {
      if (argument == candidate.name) option = &candidate;
    }
    if (option == nullptr) return {false, ReportMisuse(spec, "unknown option " + argument)};
    if (!option->takesValue) {
      if (hasInlineValue) return {false, ReportMisuse(spec, argument + " takes no value")};
      out->flags.insert(argument);
      continue;
    }
    if (!hasInlineValue) {
      if (i + 1 >= argv.size()) return {false, ReportMisuse(spec, argument + " needs a value")};
      // The next argument is taken as the value even when it starts with "-", so "--out -" names
      // the standard output.
      inlineValue = argv[++i];
    }
    // A repeated option keeps its last value.
    out->values[argument] = inlineValue;
  }
  // Counts are checked only after the whole line is read, so "TOOL CMD --help" with no operands
  // shows the help instead of "missing operands".
  if (out->operands.size() < spec.minOperands) return {false, ReportMisuse(spec, "missing operands")};
  if (out->operands.size() > spec.maxOperands) return {false, ReportMisuse(spec, "too many operands")};
  return {true, 0};
}

// An absent option gives an empty path, which CheckOutputTarget rejects.
OutputTarget OutputFromArguments(const Arguments& arguments, const char* outputOption) {
  OutputTarget target;
  target.path = arguments.Value(outputOption);
  target.force = arguments.Has("--force");
  return target;
}

void PrintSummary(const OutputTarget& target, const std::string& line) {
  if (target.IsStandardOutput()) {
    PrintErr("%s\n", line.c_str());
  } else {
    PrintOut("%s\n", line.c_str());
  }
}

std::string Counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

namespace {

// Commands with a null summary are left out. Names are padded to nine columns so the summaries
// line up.
void PrintToolHelp(const ToolCommand* commands, size_t count, const char* helpFooter) {
  PrintOut("usage: %s COMMAND [ARGUMENTS...]\n\ncommands:\n", kToolName);
  for (size_t i = 0; i < count; ++i) {
    if (commands[i].summary != nullptr) PrintOut("  %-9s %s\n", commands[i].name, commands[i].summary);
  }
  PrintOut("\n\"%s help COMMAND\" or \"%s COMMAND --help\" describes a command; \"%s --version\"\n"
           "prints the version.\n%s",
           kToolName, kToolName, kToolName, helpFooter);
}

const ToolCommand* FindCommand(const ToolCommand* commands, size_t count, const std::string& name) {
  for (size_t i = 0; i < count; ++i) {
    if (name == commands[i].name) return &commands[i];
  }
  return nullptr;
}

int UnknownCommand(const std::string& name) {
  PrintErr("%s: unknown command \"%s\"; \"%s --help\" lists them\n", kToolName, name.c_str(), kToolName);
  return 2;
}

// With no arguments the tool help is printed and the status is 2, as for misuse; a plain "help"
// returns 0.
int Dispatch(const ToolCommand* commands, size_t count, const CommandArguments& arguments, const char* helpFooter) {
  if (arguments.empty()) {
    PrintToolHelp(commands, count, helpFooter);
    return 2;
  }
  const std::string& first = arguments[0];
  if (first == "--version" || first == "version") {
    PrintOut("%s %s\n", kToolName, kToolVersion);
    return 0;
  }
  if (first == "--help" || first == "-h" || first == "help") {
    if (arguments.size() < 2) {
      PrintToolHelp(commands, count, helpFooter);
      return 0;
    }
    const ToolCommand* command = FindCommand(commands, count, arguments[1]);
    // The command is run with the single argument "--help", which its ParseArguments answers with
    // the command's own help.
    return command != nullptr ? command->run({"--help"}) : UnknownCommand(arguments[1]);
  }
  const ToolCommand* command = FindCommand(commands, count, first);
  if (command == nullptr) return UnknownCommand(first);
  // The command sees only the arguments after its name.
  return command->run(CommandArguments(arguments.begin() + 1, arguments.end()));
}

}  // namespace

// A command's own failure status is kept. A lost standard-output write turns an otherwise
// successful run into status 1.
int RunToolCommand(const ToolCommand* commands, size_t count, int argc, char** argv, const char* helpFooter) {
  const int status = Dispatch(commands, count, CommandLineArguments(argc, argv), helpFooter);
  if (!FinishStandardOutput()) {
    PrintErr("%s: the standard output did not take all of the output\n", kToolName);
    return status != 0 ? status : 1;
  }
  return status;
}
