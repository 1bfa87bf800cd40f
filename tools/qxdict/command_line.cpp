#include "command_line.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dict_input.h"
#include "text_display.h"

bool StartOutputCommand(const CommandSpec& spec, int argc, char** argv, const char* outputOption,
                        OutputCommand* command, int* status) {
  const ParseOutcome parsed = ParseArguments(spec, argc, argv, &command->arguments);
  *status = parsed.status;
  if (!parsed.run) return false;
  const bool first = command->arguments.Has("--keep-first");
  const bool last = command->arguments.Has("--keep-last");
  if (first && last) {
    *status = ReportMisuse(spec, "choose one of --keep-first and --keep-last");
    return false;
  }
  command->policy = first ? DuplicatePolicy::kKeepFirst : last ? DuplicatePolicy::kKeepLast : DuplicatePolicy::kRefuse;
  command->target = OutputFromArguments(command->arguments, outputOption);
  if (command->target.path.empty()) {
    *status = ReportMisuse(spec, std::string("no output file given (") + outputOption + " FILE)");
    return false;
  }
  std::string error;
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
                  std::vector<DictTexts>* entries, std::vector<std::string>* duplicates) {
  if (SortForLookup(entries, policy, duplicates)) return true;
  std::string list;
  const size_t shown = duplicates->size() < 5 ? duplicates->size() : 5;
  for (size_t i = 0; i < shown; ++i) list += (i ? ", " : "") + DisplayText((*duplicates)[i].data(), (*duplicates)[i].size());
  if (duplicates->size() > shown) list += " and " + std::to_string(duplicates->size() - shown) + " more";
  ReportFailure(spec, source + ": duplicate keys " + list + "; choose --keep-first or --keep-last");
  return false;
}
