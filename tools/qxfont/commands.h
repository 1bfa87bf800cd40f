// The tool's commands; each receives the arguments after its name and returns the exit status.
#pragma once

int RunBuildCommand(int argc, char** argv);
int RunShowCommand(int argc, char** argv);
int RunCheckCommand(int argc, char** argv);
