// The platform-independent part of the tools' file operations.
#include "platform_files.h"

// kOther falls out of the switch to the general message.
std::string DescribeInputProblem(InputProblem problem) {
  switch (problem) {
    case InputProblem::kNone:
      return "can be read";
    case InputProblem::kMissing:
      return "does not exist";
    case InputProblem::kFolder:
      return "is a folder, not a file";
    case InputProblem::kNoPermission:
      return "cannot be read: no permission to read it (or to enter its folder)";
    case InputProblem::kLocked:
      return "cannot be read: another program holds it open for writing (close it there; the game "
             "cannot read it either while it is open)";
    case InputProblem::kOther:
      break;
  }
  return "cannot be read";
}

bool ReadWholeFile(const std::string& path, std::string* out) {
  int64_t size = 0;
  // A negative size, or one beyond SIZE_MAX on a host with a 32-bit size_t, fails before anything
  // is allocated.
  if (ProbeInputFile(path, &size) != InputProblem::kNone || size < 0 || static_cast<uint64_t>(size) > SIZE_MAX) {
    return false;
  }
  // A file that shrank between the probe and the read yields fewer bytes than expected, so the
  // read fails.
  return ReadFilePart(path, 0, static_cast<size_t>(size), out) && out->size() == static_cast<size_t>(size);
}
