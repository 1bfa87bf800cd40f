// qxdict convert: text-resource file to binary dictionary and back, and CR LF line ends for a
// text file that an editor saved with LF.
#include <cstdint>

#include "command_line.h"
#include "commands.h"
#include "dict_input.h"
#include "dict_output.h"

namespace {

const CommandSpec kSpec = {
    "convert",
    "IN -o OUT --to text|bin [--force] [--no-timestamp]",
    "Converts a dictionary between the text-resource form (the game's \"QX_Dat.d12\") and\n"
    "the binary form the dictionary's binary loader reads. IN may be either form; entries\n"
    "keep their order and every text byte for byte, so a round trip gives the same entries.\n"
    "The text form is written in the layout of the dictionary's own export: CR LF line\n"
    "ends, a header line, and \"qadmo_res_All_End\" at the end.\n"
    "A text file saved with LF-only line ends (which the module cannot read) is taken with\n"
    "every LF made CR LF, and says so: \"--to text\" rewrites such a file for the game.\n"
    "  --to text|txt   the text-resource form\n"
    "  --to bin        the binary form\n" QXDICT_DICT_OUTPUT_HELP,
    {kOutOption, kForceOption, kNoTimestampOption, {"--to", true}},
    1,
    1};

}  // namespace

int RunConvertCommand(const CommandArguments& argv) {
  OutputCommand command;
  int status;
  if (!StartOutputCommand(kSpec, argv, {"--out"}, &command, &status)) return status;
  const std::string to = command.arguments.Value("--to");
  const bool toText = to == "text" || to == "txt";
  if (!toText && to != "bin" && to != "binary") return ReportMisuse(kSpec, "--to must be text or bin");
  const std::string& input = command.arguments.operands[0];
  QXCStringDict dict;
  DictFileKind kind;
  DictLoadProblem problem;
  bool repaired = false;
  if (!LoadDictFileRepairingLineEnds(input, &dict, &kind, &problem, &repaired)) {
    return ReportFailure(kSpec, DescribeLoadProblem(input, problem));
  }
  const std::vector<StringEntry> entries = EntryViews(dict);
  std::string error;
  const bool written = toText ? WriteTextDict(command.target, entries, TextOptionsFromArguments(command.arguments), &error)
                              : WriteBinaryDict(command.target, entries, &error);
  if (!written) return ReportFailure(kSpec, error);
  PrintSummary(command.target, input + ": " + Counted(entries.size(), "entry", "entries") + " written to " +
                                   command.target.Name() + (toText ? " (text" : " (binary") +
                                   (repaired ? "; LF line ends made CR LF)" : ")"));
  return 0;
}
