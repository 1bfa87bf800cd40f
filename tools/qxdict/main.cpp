// qxdict: the translators' tool for the module's dictionary files ("QX_Dat.d12").
#include "command_spec.h"
#include "commands.h"
#include "platform_console.h"

// A namespace-scope const has internal linkage in C++, so `extern` is what lets other files see
// these.
extern const char kToolName[] = "qxdict";
extern const char kToolVersion[] = QXDICT_VERSION;

namespace {

#ifndef QXDICT_HAVE_PO
// Builds without QXDICT_HAVE_PO route each of the three PO commands here, and they always exit
// with status 2.
int RunPoUnsupported(const CommandArguments&) {
  PrintErr("qxdict: the PO commands (export, import, import-capture) are not supported by the Windows build; "
           "use the Linux build\n");
  return 2;
}
#endif

// The PO command names stay in the table in both builds, with a null description in the Windows
// build, so they still lead to a handler.
const ToolCommand kCommands[] = {
    {"check", RunCheckCommand, "report what keeps the game from showing each translation"},
    {"sort", RunSortCommand, "write a copy in the key order the module's lookup needs"},
    {"convert", RunConvertCommand, "text-resource file to binary dictionary and back; CR LF line ends"},
    {"get", RunGetCommand, "print the entries for string numbers"},
    {"charset", RunCharsetCommand, "list the characters of the translation, for glyph sheets"},
    {"merge", RunMergeCommand, "combine dictionaries, later files winning"},
#ifdef QXDICT_HAVE_PO
    {"export", RunExportCommand, "write a gettext PO file or template for CAT tools"},
    {"import", RunImportCommand, "read a gettext PO file back into a dictionary"},
    {"import-capture", RunImportCaptureCommand, "add the game's untranslated strings to a PO file or template"},
#else
    {"export", RunPoUnsupported, nullptr},
    {"import", RunPoUnsupported, nullptr},
    {"import-capture", RunPoUnsupported, nullptr},
#endif
};

#ifdef QXDICT_HAVE_PO
const char kHelpFooter[] = "";
#else
const char kHelpFooter[] =
    "The PO commands (export, import, import-capture) are left out of this Windows build; use the Linux build.\n";
#endif

}  // namespace

int main(int argc, char** argv) {
  // The count is taken from the array itself, so whichever #ifdef branch is compiled needs no
  // separate count.
  return RunToolCommand(kCommands, sizeof kCommands / sizeof kCommands[0], argc, argv, kHelpFooter);
}
