// The tool's commands; each receives the arguments after its name and returns the exit status.
#pragma once
#include "command_spec.h"

int RunBuildCommand(const CommandArguments& argv);
int RunShowCommand(const CommandArguments& argv);
int RunCheckCommand(const CommandArguments& argv);
