#include "command_spec.h"

#include <cstdio>
#include <cstring>

std::string Arguments::Value(const std::string& name) const {
  const auto found = values.find(name);
  return found == values.end() ? std::string() : found->second;
}

void PrintCommandHelp(const CommandSpec& spec) {
  std::printf("usage: %s %s %s\n\n%s", kToolName, spec.name, spec.usage, spec.help);
}

int ReportFailure(const CommandSpec& spec, const std::string& message) {
  std::fprintf(stderr, "%s %s: %s\n", kToolName, spec.name, message.c_str());
  return 1;
}

int ReportMisuse(const CommandSpec& spec, const std::string& message) {
  std::fprintf(stderr, "%s %s: %s\nusage: %s %s %s\n", kToolName, spec.name, message.c_str(), kToolName, spec.name,
               spec.usage);
  return 2;
}

ParseOutcome ParseArguments(const CommandSpec& spec, int argc, char** argv, Arguments* out) {
  bool operandsOnly = false;
  for (int i = 0; i < argc; ++i) {
    std::string argument = argv[i];
    if (operandsOnly || argument.size() < 2 || argument[0] != '-') {
      out->operands.push_back(argument);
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
    if (argument == "-o") argument = "--out";
    std::string inlineValue;
    bool hasInlineValue = false;
    const size_t equals = argument.find('=');
    if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      inlineValue = argument.substr(equals + 1);
      argument.resize(equals);
      hasInlineValue = true;
    }
    const OptionSpec* option = nullptr;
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
      if (i + 1 >= argc) return {false, ReportMisuse(spec, argument + " needs a value")};
      inlineValue = argv[++i];
    }
    out->values[argument] = inlineValue;
  }
  if (out->operands.size() < spec.minOperands) return {false, ReportMisuse(spec, "missing operands")};
  if (out->operands.size() > spec.maxOperands) return {false, ReportMisuse(spec, "too many operands")};
  return {true, 0};
}

OutputTarget OutputFromArguments(const Arguments& arguments, const char* outputOption) {
  OutputTarget target;
  target.path = arguments.Value(outputOption);
  target.force = arguments.Has("--force");
  return target;
}

int RunToolCommand(const ToolCommand* commands, size_t count, int argc, char** argv, const char* helpFooter) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
      std::strcmp(argv[1], "help") == 0) {
    std::printf("usage: %s COMMAND [ARGUMENTS...]\n\ncommands:\n", kToolName);
    for (size_t i = 0; i < count; ++i) {
      if (commands[i].summary != nullptr) std::printf("  %-9s %s\n", commands[i].name, commands[i].summary);
    }
    std::printf("\n\"%s COMMAND --help\" describes a command.\n%s", kToolName, helpFooter);
    return argc < 2 ? 2 : 0;
  }
  for (size_t i = 0; i < count; ++i) {
    if (std::strcmp(argv[1], commands[i].name) == 0) return commands[i].run(argc - 2, argv + 2);
  }
  std::fprintf(stderr, "%s: unknown command \"%s\"; \"%s --help\" lists them\n", kToolName, argv[1], kToolName);
  return 2;
}
