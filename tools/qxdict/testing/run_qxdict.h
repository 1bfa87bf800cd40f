// Host tests run the built tool itself (its path comes in as QXDICT_PATH) and look at what it
// prints and what it leaves on disk.
#pragma once
#include "run_tool.h"

inline ToolRun RunQxdict(const std::vector<std::string>& arguments) { return RunTool(QXDICT_PATH, arguments); }
