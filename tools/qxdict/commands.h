// The tool's commands; each receives the arguments after its name and returns the exit status.
#pragma once
#include "command_spec.h"

int RunCheckCommand(const CommandArguments& argv);
int RunSortCommand(const CommandArguments& argv);
int RunConvertCommand(const CommandArguments& argv);
int RunGetCommand(const CommandArguments& argv);
int RunCharsetCommand(const CommandArguments& argv);
int RunMergeCommand(const CommandArguments& argv);
#ifdef QXDICT_HAVE_PO
int RunExportCommand(const CommandArguments& argv);
int RunImportCommand(const CommandArguments& argv);
int RunImportCaptureCommand(const CommandArguments& argv);
#endif
