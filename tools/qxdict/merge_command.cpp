// qxdict merge: later files' entries replace earlier ones with the same key.
#include <cstdint>
#include <cstdio>
#include <map>

#include "command_line.h"
#include "commands.h"
#include "dict_output.h"

namespace {

const CommandSpec kSpec = {
    "merge",
    "BASE UPDATE... -o OUT [--keep-first | --keep-last] [--force]",
    "Combines dictionaries: each entry of a later file replaces the entry of an earlier\n"
    "file with the same key, and keys new to the result are added. The result is written\n"
    "in key order, and the counts of added and replaced entries are reported.\n"
    "Duplicate keys inside one file are refused unless --keep-first or --keep-last says\n"
    "which of them that file contributes.\n"
    "OUT is written completely or not at all; an existing OUT is refused unless --force.\n",
    {{"--out", true}, {"--force", false}, {"--keep-first", false}, {"--keep-last", false}},
    2,
    SIZE_MAX};

bool SameTexts(const DictTexts& a, const DictTexts& b) { return a.chi == b.chi && a.remark == b.remark; }

}  // namespace

int RunMergeCommand(int argc, char** argv) {
  OutputCommand command;
  int status;
  if (!StartOutputCommand(kSpec, argc, argv, "--out", &command, &status)) return status;
  const std::vector<std::string>& files = command.arguments.operands;

  // std::map orders its keys by unsigned bytes: already the module's key order.
  std::map<std::string, DictTexts> merged;
  size_t added = 0, replaced = 0, unchanged = 0;
  for (size_t file = 0; file < files.size(); ++file) {
    const std::string& path = files[file];
    QXCStringDict dict;
    if (!LoadInputDict(kSpec, path, &dict)) return 1;
    std::vector<DictTexts> entries = EntryTexts(dict);
    std::vector<std::string> duplicates;
    if (!SortOrReport(kSpec, path, command.policy, &entries, &duplicates)) return 1;
    for (DictTexts& entry : entries) {
      const auto found = merged.find(entry.eng);
      if (file > 0) {
        if (found == merged.end()) {
          ++added;
        } else {
          ++(SameTexts(found->second, entry) ? unchanged : replaced);
        }
      }
      if (found == merged.end()) {
        merged.emplace(entry.eng, std::move(entry));
      } else {
        found->second = std::move(entry);
      }
    }
  }
  std::vector<DictTexts> result;
  result.reserve(merged.size());
  for (auto& item : merged) result.push_back(std::move(item.second));
  std::string error;
  if (!WriteTextDict(command.target, result, &error)) return ReportFailure(kSpec, error);
  std::printf("%s: %s entries: %s added, %s replaced, %s unchanged\n", command.target.path.c_str(),
              std::to_string(result.size()).c_str(), std::to_string(added).c_str(), std::to_string(replaced).c_str(),
              std::to_string(unchanged).c_str());
  return 0;
}
