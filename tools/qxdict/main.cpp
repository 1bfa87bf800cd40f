// qxdict: the translators' tool for the module's dictionary files ("QX_Dat.d12").
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "platform_files.h"

namespace {

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* summary;
};

const Command kCommands[] = {
    {"check", RunCheckCommand, "report what keeps the game from showing each translation"},
    {"sort", RunSortCommand, "write a copy in the key order the module's lookup needs"},
    {"convert", RunConvertCommand, "text-resource file to binary dictionary and back"},
    {"get", RunGetCommand, "print the entries for string numbers"},
    {"charset", RunCharsetCommand, "list the characters of the translation, for glyph sheets"},
    {"merge", RunMergeCommand, "combine dictionaries, later files winning"},
#ifdef QXDICT_HAVE_PO
    {"export", RunExportCommand, "write a gettext PO file for CAT tools"},
    {"import", RunImportCommand, "read a gettext PO file back into a dictionary"},
#endif
};

void PrintHelp() {
  std::printf("usage: qxdict COMMAND [ARGUMENTS...]\n\ncommands:\n");
  for (const Command& command : kCommands) std::printf("  %-9s %s\n", command.name, command.summary);
#ifndef QXDICT_HAVE_PO
  std::printf("\nThe PO commands (export, import) are left out of this Windows build; use the Linux build.\n");
#endif
  std::printf("\n\"qxdict COMMAND --help\" describes a command.\n");
}

}  // namespace

int main(int argc, char** argv) {
  PrepareConsole();
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
      std::strcmp(argv[1], "help") == 0) {
    PrintHelp();
    return argc < 2 ? 2 : 0;
  }
  for (const Command& command : kCommands) {
    if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 2, argv + 2);
  }
#ifndef QXDICT_HAVE_PO
  if (std::strcmp(argv[1], "export") == 0 || std::strcmp(argv[1], "import") == 0) {
    std::fprintf(stderr, "qxdict: %s: PO files are not supported by the Windows build; use the Linux build\n", argv[1]);
    return 2;
  }
#endif
  std::fprintf(stderr, "qxdict: unknown command \"%s\"; \"qxdict --help\" lists them\n", argv[1]);
  return 2;
}
