#include "output_file.h"

#include "platform_files.h"
#include "text/file_helpers.h"

bool CheckOutputTarget(const OutputTarget& target, const std::vector<std::string>& inputs, std::string* error) {
  if (target.path.empty()) {
    *error = "no output file given (-o FILE)";
    return false;
  }
  for (const std::string& input : inputs) {
    if (SameFile(input, target.path)) {
      *error = target.path + ": is also an input file; write to another file";
      return false;
    }
  }
  if (!target.force && PathExists(target.path)) {
    *error = target.path + ": exists already; use --force to replace it";
    return false;
  }
  return true;
}

bool WriteOutputFile(const OutputTarget& target, const std::function<bool(const std::string&)>& fill,
                     std::string* error) {
  std::string temp;
  if (!CreateTempFileBeside(target.path, &temp)) {
    *error = target.path + ": cannot create a file in its folder";
    return false;
  }
  if (!fill(temp)) {
    RemoveFileQuietly(temp);
    if (error->empty()) *error = target.path + ": writing failed";
    return false;
  }
  if (!MoveFileIntoPlace(temp, target.path, target.force)) {
    RemoveFileQuietly(temp);
    *error = target.path + (target.force ? ": cannot be replaced" : ": exists already; use --force to replace it");
    return false;
  }
  return true;
}

bool WriteOutputBytes(const OutputTarget& target, const std::string& content, std::string* error) {
  return WriteOutputFile(
      target,
      [&](const std::string& temp) {
        if (content.empty()) return true;  // the fresh temporary file is already the empty content
        return WriteFileBytes(temp.c_str(), content.data(), 0, 0, static_cast<uint32_t>(content.size()), 0,
                              kCreateAlways) == static_cast<int32_t>(content.size());
      },
      error);
}
