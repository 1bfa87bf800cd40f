/*
 * Helpers for the qxdict commands. StartOutputCommand parses the arguments, picks the duplicate
 * policy and exactly one output option, and checks the output before any work. LoadInputDict and
 * SortOrReport each run one step and turn its failure into the command's failure line.
 */
#include "command_line.h"

#include <cstdint>
#include <cstring>

#include "dict_input.h"
#include "text_display.h"

TextDictOptions TextOptionsFromArguments(const Arguments& arguments) {
  TextDictOptions options;
  options.timestamp = !arguments.Has("--no-timestamp");
  return options;
}

bool StartOutputCommand(const CommandSpec& spec, const CommandArguments& argv,
                        const std::vector<const char*>& outputOptions, OutputCommand* command, int* status) {
  const ParseOutcome parsed = ParseArguments(spec, argv, &command->arguments);
  *status = parsed.status;
  // *status already holds the parse status, so a parse that stops the command returns that status.
  if (!parsed.run) return false;
  const bool first = command->arguments.Has("--keep-first");
  const bool last = command->arguments.Has("--keep-last");
  if (first && last) {
    *status = ReportMisuse(spec, "choose one of --keep-first and --keep-last");
    return false;
  }
  // With neither option given, duplicates are refused.
  command->policy = first ? DuplicatePolicy::kKeepFirst : last ? DuplicatePolicy::kKeepLast : DuplicatePolicy::kRefuse;
  const char* chosen = nullptr;
  std::string names;
  for (const char* option : outputOptions) {
    // names gathers every option for the message: with options A and B it reads "A FILE or B
    // FILE". Each option given after the first is a misuse.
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
  // The output is checked before any input is read.
  if (!CheckOutputTarget(command->target, command->arguments.operands, &error)) {
    *status = ReportFailure(spec, error);
    return false;
  }
  return true;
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
  // The message names the source and every duplicate key found.
  ReportFailure(spec, source + ": duplicate keys " + DisplayList(*duplicates) + "; choose --keep-first or --keep-last");
  return false;
}
