// qxfont: builds, shows and checks the module's glyph sheet ("QX_Dat.d02").
#include "command_spec.h"
#include "commands.h"

// Name and version the shared command code reads, given external linkage so another file can reach
// them.
extern const char kToolName[] = "qxfont";
extern const char kToolVersion[] = QXFONT_VERSION;

namespace {

// Each row pairs a command word with its function and its line of help.
const ToolCommand kCommands[] = {
    {"build", RunBuildCommand, "draw a glyph sheet from a font, for all of code page 936 or a charset"},
    {"show", RunShowCommand, "a PNG picture of glyphs of a sheet"},
    {"check", RunCheckCommand, "a sheet's size, and which characters have empty cells"},
};

}  // namespace

int main(int argc, char** argv) {
  // The count comes from sizeof, 3 here, so adding a row needs no other change.
  return RunToolCommand(kCommands, sizeof kCommands / sizeof kCommands[0], argc, argv, "");
}
