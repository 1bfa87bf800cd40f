// Host tests run a built tool itself and look at what it prints and what it leaves on disk.
#pragma once
#include <string>
#include <vector>

struct ToolRun {
  int status;  // exit status; -1 when the tool did not exit normally (a crash)
  std::string out, err;
};

ToolRun RunTool(const std::string& program, const std::vector<std::string>& arguments);
