#include "command_line.h"

#include <cstdint>
#include <cstring>

#include "dict_input.h"
#include "text_display.h"

std::string Arguments::Value(const std::string& name) const {
  const auto found = values.find(name);
  return found == values.end() ? std::string() : found->second;
}

void PrintCommandHelp(const CommandSpec& spec) {
  PrintOut("usage: qxdict %s %s\n\n%s", spec.name, spec.usage, spec.help);
}

int ReportFailure(const CommandSpec& spec, const std::string& message) {
  PrintErr("qxdict %s: %s\n", spec.name, message.c_str());
  return 1;
}

int ReportMisuse(const CommandSpec& spec, const std::string& message) {
  PrintErr("qxdict %s: %s\nusage: qxdict %s %s\n", spec.name, message.c_str(), spec.name, spec.usage);
  return 2;
}

ParseOutcome ParseArguments(const CommandSpec& spec, const std::vector<std::string>& argv, Arguments* out) {
  bool operandsOnly = false;
  for (size_t i = 0; i < argv.size(); ++i) {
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
      if (i + 1 >= argv.size()) return {false, ReportMisuse(spec, argument + " needs a value")};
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

TextDictOptions TextOptionsFromArguments(const Arguments& arguments) {
  TextDictOptions options;
  options.timestamp = !arguments.Has("--no-timestamp");
  return options;
}

bool StartOutputCommand(const CommandSpec& spec, const std::vector<std::string>& argv,
                        const std::vector<const char*>& outputOptions, OutputCommand* command, int* status) {
  const ParseOutcome parsed = ParseArguments(spec, argv, &command->arguments);
  *status = parsed.status;
  if (!parsed.run) return false;
  const bool first = command->arguments.Has("--keep-first");
  const bool last = command->arguments.Has("--keep-last");
  if (first && last) {
    *status = ReportMisuse(spec, "choose one of --keep-first and --keep-last");
    return false;
  }
  command->policy = first ? DuplicatePolicy::kKeepFirst : last ? DuplicatePolicy::kKeepLast : DuplicatePolicy::kRefuse;
  const char* chosen = nullptr;
  std::string names;
  for (const char* option : outputOptions) {
    names += (names.empty() ? "" : " or ") + std::string(option) + " FILE";
    if (!command->arguments.Has(option)) continue;
    if (chosen != nullptr) {
      *status = ReportMisuse(spec, std::string("choose one of ") + chosen + " and " + option);
      return false;
    }
    chosen = option;
  }
  if (chosen == nullptr) {
    *status = ReportMisuse(spec, "no output file given (" + names + "; - for the standard output)");
    return false;
  }
  command->target = OutputFromArguments(command->arguments, chosen);
  std::string error;
  if (!CheckOutputTarget(command->target, command->arguments.operands, &error)) {
    *status = ReportFailure(spec, error);
    return false;
  }
  return true;
}

void PrintSummary(const OutputTarget& target, const std::string& line) {
  if (target.IsStandardOutput()) {
    PrintErr("%s\n", line.c_str());
  } else {
    PrintOut("%s\n", line.c_str());
  }
}

bool LoadInputDict(const CommandSpec& spec, const std::string& path, QXCStringDict* dict) {
  DictFileKind kind;
  DictLoadProblem problem;
  if (LoadDictFile(path, dict, &kind, &problem)) return true;
  ReportFailure(spec, DescribeLoadProblem(path, problem));
  return false;
}

bool SortOrReport(const CommandSpec& spec, const std::string& source, DuplicatePolicy policy,
                  std::vector<StringEntry>* entries, std::vector<std::string>* duplicates) {
  if (SortForLookup(entries, policy, duplicates)) return true;
  ReportFailure(spec, source + ": duplicate keys " + DisplayList(*duplicates) + "; choose --keep-first or --keep-last");
  return false;
}

std::string Counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}
