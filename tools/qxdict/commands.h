// The tool's commands; each receives the arguments after its name and returns the exit status.
#pragma once

int RunCheckCommand(int argc, char** argv);
int RunSortCommand(int argc, char** argv);
int RunConvertCommand(int argc, char** argv);
int RunGetCommand(int argc, char** argv);
int RunCharsetCommand(int argc, char** argv);
int RunMergeCommand(int argc, char** argv);
#ifdef QXDICT_HAVE_PO
int RunExportCommand(int argc, char** argv);
int RunImportCommand(int argc, char** argv);
#endif
