// qxdict sort: a copy in the order the module's binary search needs.
#include <cstdint>

#include "command_line.h"
#include "commands.h"
#include "dict_output.h"

namespace {

// Each option entry pairs a name with a flag. Only the two --keep options are declared here beside
// the shared ones; the resulting policy reaches SortOrReport through command.policy.
const CommandSpec kSpec = {
    "sort",
    "IN -o OUT [--keep-first | --keep-last] [--force] [--no-timestamp]",
    "Writes a copy of IN with its entries in key order, in the text-resource layout the\n"
    "dictionary's own export writes (entries renumbered from 0). IN is never changed.\n"
    "Duplicate keys are refused unless one of them is chosen:\n"
    "  --keep-first   keep the entry that comes first in IN\n"
    "  --keep-last    keep the entry that comes last in IN\n"
    "The counts printed are those of the entries written and dropped.\n" QXDICT_DICT_OUTPUT_HELP,
    {kOutOption, kForceOption, kNoTimestampOption, {"--keep-first", false},
     {"--keep-last", false}},
    1,
    1};

}  // namespace

int RunSortCommand(const CommandArguments& argv) {
  OutputCommand command;
  int status;
  // Only --out is passed as the output option. When StartOutputCommand returns false, status
  // already holds the exit code.
  if (!StartOutputCommand(kSpec, argv, {"--out"}, &command, &status)) return status;
  const std::string& input = command.arguments.operands[0];
  QXCStringDict dict;
  if (!LoadInputDict(kSpec, input, &dict)) return 1;
  std::vector<StringEntry> entries = EntryViews(dict);
  std::vector<std::string> duplicates;
  // On success, entries is sorted and may have become shorter than the dictionary under the chosen
  // duplicate policy.
  if (!SortOrReport(kSpec, input, command.policy, &entries, &duplicates)) return 1;
  std::string error;
  // Writing starts only after sorting has succeeded. The text options, such as --no-timestamp,
  // come from the same parsed arguments.
  if (!WriteTextDict(command.target, entries, TextOptionsFromArguments(command.arguments), &error)) {
    return ReportFailure(kSpec, error);
  }
  std::string line = input + ": " + Counted(entries.size(), "entry", "entries") + " written to " +
                     command.target.Name() + " in key order";
  // The loaded count minus the entries kept. For example, 10 entries in IN with 8 written gives
  // "(2 of 10 dropped as duplicates of a kept key)".
  const size_t dropped = dict.Count() - entries.size();
  if (dropped > 0) {
    line += " (" + std::to_string(dropped) + " of " + std::to_string(dict.Count()) +
            " dropped as duplicates of a kept key)";
  }
  PrintSummary(command.target, line);
  return 0;
}
