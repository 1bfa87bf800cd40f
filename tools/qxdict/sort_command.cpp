// qxdict sort: a copy in the order the module's binary search needs.
#include <cstdint>
#include <cstdio>

#include "command_line.h"
#include "commands.h"
#include "dict_output.h"

namespace {

const CommandSpec kSpec = {
    "sort",
    "IN -o OUT [--keep-first | --keep-last] [--force]",
    "Writes a copy of IN with its entries in key order, in the text-resource layout the\n"
    "dictionary's own export writes (entries renumbered from 0). IN is never changed.\n"
    "Duplicate keys are refused unless one of them is chosen:\n"
    "  --keep-first   keep the entry that comes first in IN\n"
    "  --keep-last    keep the entry that comes last in IN\n"
    "OUT is written completely or not at all; an existing OUT is refused unless --force,\n"
    "which replaces it (never appends).\n",
    {{"--out", true}, {"--force", false}, {"--keep-first", false}, {"--keep-last", false}},
    1,
    1};

}  // namespace

int RunSortCommand(int argc, char** argv) {
  OutputCommand command;
  int status;
  if (!StartOutputCommand(kSpec, argc, argv, "--out", &command, &status)) return status;
  const std::string& input = command.arguments.operands[0];
  QXCStringDict dict;
  if (!LoadInputDict(kSpec, input, &dict)) return 1;
  std::vector<DictTexts> entries = EntryTexts(dict);
  std::vector<std::string> duplicates;
  if (!SortOrReport(kSpec, input, command.policy, &entries, &duplicates)) return 1;
  std::string error;
  if (!WriteTextDict(command.target, entries, &error)) return ReportFailure(kSpec, error);
  std::printf("%s: %u entries sorted into %s", input.c_str(), dict.Count(), command.target.path.c_str());
  if (!duplicates.empty()) {
    std::printf(" (entries dropped as duplicates: %u)", dict.Count() - static_cast<uint32_t>(entries.size()));
  }
  std::printf("\n");
  return 0;
}
