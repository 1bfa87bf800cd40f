// Host tests run the built tool itself (its path comes in as QXDICT_PATH) and look at what it
// prints and what it leaves on disk.
#pragma once
#include <string>
#include <vector>

struct ToolRun {
  int status;  // exit status; -1 when the tool did not exit normally (a crash)
  std::string out, err;
};

ToolRun RunQxdict(const std::vector<std::string>& arguments);
