// qxdict: the translators' tool for the module's dictionary files ("QX_Dat.d12").
#include <cstring>

#include "commands.h"
#include "platform_console.h"

namespace {

struct Command {
  const char* name;
  int (*run)(const CommandArguments& argv);
  const char* summary;
};

const Command kCommands[] = {
    {"check", RunCheckCommand, "report what keeps the game from showing each translation"},
    {"sort", RunSortCommand, "write a copy in the key order the module's lookup needs"},
    {"convert", RunConvertCommand, "text-resource file to binary dictionary and back; CR LF line ends"},
    {"get", RunGetCommand, "print the entries for string numbers"},
    {"charset", RunCharsetCommand, "list the characters of the translation, for glyph sheets"},
    {"merge", RunMergeCommand, "combine dictionaries, later files winning"},
#ifdef QXDICT_HAVE_PO
    {"export", RunExportCommand, "write a gettext PO file or template for CAT tools"},
    {"import", RunImportCommand, "read a gettext PO file back into a dictionary"},
#endif
};

void PrintHelp() {
  PrintOut("usage: qxdict COMMAND [ARGUMENTS...]\n\ncommands:\n");
  for (const Command& command : kCommands) PrintOut("  %-9s %s\n", command.name, command.summary);
#ifndef QXDICT_HAVE_PO
  PrintOut("\nThe PO commands (export, import) are left out of this Windows build; use the Linux build.\n");
#endif
  PrintOut("\n\"qxdict help COMMAND\" or \"qxdict COMMAND --help\" describes a command; \"qxdict --version\"\n"
           "prints the version.\n");
}

const Command* FindCommand(const std::string& name) {
  for (const Command& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

int UnknownCommand(const std::string& name) {
#ifndef QXDICT_HAVE_PO
  if (name == "export" || name == "import") {
    PrintErr("qxdict: %s: PO files are not supported by the Windows build; use the Linux build\n", name.c_str());
    return 2;
  }
#endif
  PrintErr("qxdict: unknown command \"%s\"; \"qxdict --help\" lists them\n", name.c_str());
  return 2;
}

int Run(const CommandArguments& arguments) {
  if (arguments.empty()) {
    PrintHelp();
    return 2;
  }
  const std::string& first = arguments[0];
  if (first == "--version" || first == "version") {
    PrintOut("qxdict " QXDICT_VERSION "\n");
    return 0;
  }
  if (first == "--help" || first == "-h" || first == "help") {
    if (arguments.size() < 2) {
      PrintHelp();
      return 0;
    }
    const Command* command = FindCommand(arguments[1]);
    return command ? command->run({"--help"}) : UnknownCommand(arguments[1]);
  }
  const Command* command = FindCommand(first);
  if (command == nullptr) return UnknownCommand(first);
  return command->run(CommandArguments(arguments.begin() + 1, arguments.end()));
}

}  // namespace

int main(int argc, char** argv) {
  const int status = Run(CommandLineArguments(argc, argv));
  if (!FinishStandardOutput()) {
    PrintErr("qxdict: the standard output did not take all of the output\n");
    return status != 0 ? status : 1;
  }
  return status;
}
