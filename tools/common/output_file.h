// Output files are written completely or not at all: the content goes to a fresh temporary file
// in the target's folder, which is then renamed to the target. Nothing is ever appended to an
// existing file, and no input file is ever replaced.
#pragma once
#include <functional>
#include <string>
#include <vector>

struct OutputTarget {
  std::string path;
  bool force = false;  // replace an existing file
};

// Refuses, before any work is done, a target that exists (without force) or names an input.
bool CheckOutputTarget(const OutputTarget& target, const std::vector<std::string>& inputs, std::string* error);
// `fill` writes the whole content to the temporary file it is given and says whether it did; on
// success the file is renamed to the target, otherwise it is removed and the target left alone.
bool WriteOutputFile(const OutputTarget& target, const std::function<bool(const std::string& tempPath)>& fill,
                     std::string* error);
// The usual case: the content is at hand as bytes.
bool WriteOutputBytes(const OutputTarget& target, const std::string& content, std::string* error);
