// qxdict convert: text-resource file to binary dictionary and back.
#include <cstdint>
#include <cstdio>

#include "command_line.h"
#include "commands.h"
#include "dict_output.h"

namespace {

const CommandSpec kSpec = {
    "convert",
    "IN -o OUT --to bin|txt [--force]",
    "Converts a dictionary between the text-resource form (the game's \"QX_Dat.d12\") and\n"
    "the binary form the dictionary's binary loader reads. IN may be either form; entries\n"
    "keep their order and every text byte for byte, so a round trip gives the same entries.\n"
    "The text form is written by the dictionary's own export (with its header line).\n"
    "OUT is written completely or not at all; an existing OUT is refused unless --force.\n",
    {{"--out", true}, {"--force", false}, {"--to", true}},
    1,
    1};

}  // namespace

int RunConvertCommand(int argc, char** argv) {
  OutputCommand command;
  int status;
  if (!StartOutputCommand(kSpec, argc, argv, "--out", &command, &status)) return status;
  const std::string to = command.arguments.Value("--to");
  if (to != "bin" && to != "txt") return ReportMisuse(kSpec, "--to must be bin or txt");
  const std::string& input = command.arguments.operands[0];
  QXCStringDict dict;
  if (!LoadInputDict(kSpec, input, &dict)) return 1;
  std::string error;
  const bool written = to == "bin" ? WriteBinaryDict(command.target, dict, &error)
                                   : WriteTextDict(command.target, dict, &error);
  if (!written) return ReportFailure(kSpec, error);
  std::printf("%s: %u entries written to %s (%s)\n", input.c_str(), dict.Count(), command.target.path.c_str(),
              to.c_str());
  return 0;
}
