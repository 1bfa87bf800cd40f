// qxdict merge: later files' entries replace earlier ones with the same key, except that an
// empty translation never replaces one that is there.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "command_line.h"
#include "commands.h"
#include "dict_output.h"

namespace {

// At least two operands are required, the base file and one update, with no upper limit.
const CommandSpec kSpec = {
    "merge",
    "BASE UPDATE... -o OUT [--keep-first | --keep-last] [--force] [--no-timestamp]",
    "Combines dictionaries: each entry of a later file replaces the entry of an earlier\n"
    "file with the same key, and keys new to the result are added. An entry whose CHI text\n"
    "is empty keeps the translation of the earlier file (an empty CHI would blank the\n"
    "game's text) and takes only its Remark00 text. The result is written in key order;\n"
    "the counts of added, replaced, unchanged and kept translations are reported.\n"
    "Duplicate keys inside one file are refused unless --keep-first or --keep-last says\n"
    "which of them that file contributes.\n" QXDICT_DICT_OUTPUT_HELP,
    {kOutOption, kForceOption, kNoTimestampOption, {"--keep-first", false},
     {"--keep-last", false}},
    2,
    SIZE_MAX};

// Comparing lengths first lets memcmp cover every byte, NUL included, and equal empty texts
// compare as the same.
bool SameText(const char* a, uint32_t aLength, const char* b, uint32_t bLength) {
  return aLength == bLength && std::memcmp(a, b, aLength) == 0;
}

struct Tally {
  // The counts reported in the summary line. A kept translation is counted only in
  // keptTranslations.
  size_t added = 0, replaced = 0, unchanged = 0, keptTranslations = 0;
};

// Folds a later entry with the same key into the result so far.
void Fold(StringEntry* result, const StringEntry& later, Tally* tally) {
  // Example: earlier CHI "abc" and later CHI empty with Remark00 "x". The result keeps "abc",
  // takes "x" and counts one kept translation.
  StringEntry merged = later;
  if (later.chiLength == 0 && result->chiLength > 0) {
    merged.chi = result->chi;
    merged.chiLength = result->chiLength;
    ++tally->keptTranslations;
  }
  const bool same = SameText(merged.chi, merged.chiLength, result->chi, result->chiLength) &&
                    SameText(merged.remark, merged.remarkLength, result->remark, result->remarkLength);
  // Kept translations are not also counted as replaced or unchanged. A later entry whose CHI is
  // empty over an empty CHI is still counted.
  if (later.chiLength != 0 || result->chiLength == 0) ++(same ? tally->unchanged : tally->replaced);
  *result = merged;
}

}  // namespace

int RunMergeCommand(const CommandArguments& argv) {
  OutputCommand command;
  int status;
  // The output always comes from --out.
  if (!StartOutputCommand(kSpec, argv, {"--out"}, &command, &status)) return status;
  const std::vector<std::string>& files = command.arguments.operands;

  // Every file stays loaded: the result points into them.
  std::vector<std::unique_ptr<QXCStringDict>> dicts;
  struct Sourced {
    StringEntry entry;
    size_t file;
  };
  std::vector<Sourced> all;
  for (size_t file = 0; file < files.size(); ++file) {
    // Each dictionary sits behind its own unique_ptr, so the objects the entries point into stay
    // put when the vector grows.
    dicts.push_back(std::make_unique<QXCStringDict>());
    if (!LoadInputDict(kSpec, files[file], dicts.back().get())) return 1;
    std::vector<StringEntry> entries = EntryViews(*dicts.back());
    std::vector<std::string> duplicates;
    // After SortOrReport each file holds a key at most once, as --keep-first or --keep-last chose,
    // or the merge stops.
    if (!SortOrReport(kSpec, files[file], command.policy, &entries, &duplicates)) return 1;
    for (const StringEntry& entry : entries) all.push_back({entry, file});
  }
  // Equal keys come together in file order.
  std::stable_sort(all.begin(), all.end(), [](const Sourced& a, const Sourced& b) { return KeyLess(a.entry, b.entry); });
  std::vector<StringEntry> result;
  Tally tally;
  for (size_t i = 0; i < all.size(); ++i) {
    // Equal keys sit next to each other in file order, so result.back() already holds the earlier
    // files' fold of this key.
    if (i > 0 && SameKey(all[i].entry, all[i - 1].entry)) {
      Fold(&result.back(), all[i].entry, &tally);
      continue;
    }
    // Keys of the first file are the base and are not counted as added; a key first seen in a
    // later file is.
    if (all[i].file > 0) ++tally.added;
    result.push_back(all[i].entry);
  }
  // Empty CHI texts are counted after folding, so they are the ones no file filled in.
  const size_t empty = static_cast<size_t>(
      std::count_if(result.begin(), result.end(), [](const StringEntry& e) { return e.chiLength == 0; }));

  std::string error;
  if (!WriteTextDict(command.target, result, TextOptionsFromArguments(command.arguments), &error)) {
    return ReportFailure(kSpec, error);
  }
  // Counted chooses the singular or plural word for the number.
  std::string line = command.target.Name() + ": " + Counted(result.size(), "entry", "entries") + ": " +
                     std::to_string(tally.added) + " added, " + std::to_string(tally.replaced) + " replaced, " +
                     std::to_string(tally.unchanged) + " unchanged; " + std::to_string(tally.keptTranslations) +
                     " kept their translation over an empty CHI text";
  if (empty > 0) {
    line += "; " + Counted(empty, "entry has", "entries have") +
            " an empty CHI text (qxdict check lists them; the game would show nothing there)";
  }
  PrintSummary(command.target, line);
  return 0;
}
