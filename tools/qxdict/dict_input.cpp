#include "dict_input.h"

#include <cstdio>

namespace {

// The loader's message is a template with "%d" for the entry index.
std::string FormatErrorMessage(DictFormatError error, uint32_t entry) {
  char message[256];
  std::snprintf(message, sizeof message, DictFormatErrorMessage(error), static_cast<int>(entry));
  return std::string(message) + " (" + DictFormatErrorGloss(error) + ")";
}

// The loader resolves a name without a separator against the current folder into its 260-character
// path field; given as "./name", it is left to the operating system, like any relative path.
std::string LoaderPath(const std::string& path) {
  if (path.find(kPathSeparator) != std::string::npos) return path;
  return std::string(".") + kPathSeparator + path;
}

}  // namespace

bool LoadDictFile(const std::string& givenPath, QXCStringDict* dict, DictFileKind* kind, DictLoadProblem* problem) {
  const std::string path = LoaderPath(givenPath);
  // The loader refuses longer paths without a word.
  if (path.size() >= QXCStringDict::kPathCapacity) {
    problem->message = "path too long for the dictionary loader (at most 259 characters); use a shorter one";
    return false;
  }
  const int64_t size = QueryFileSize64(path.c_str());
  if (size < 0) {
    problem->message = "cannot be read (missing, a folder, or no permission)";
    return false;
  }
  if (size == 0) {
    problem->message = "is empty";
    return false;
  }
  if (size > QXCStringDict::kMaxFileSize) {
    problem->message = "is larger than the 200,000,000 bytes the module loads";
    return false;
  }
  unsigned char head[4] = {0, 0, 0, 0};
  const bool binary = ReadFileBytes(path.c_str(), head, 0, 0, 4, 0) == 4 && head[0] == 1 && head[1] == 0 &&
                      head[2] == 0 && head[3] == 0;
  *kind = binary ? DictFileKind::kBinary : DictFileKind::kText;
  if (binary) {
    if (dict->LoadFromBINFileA(path.c_str()) > 0) return true;
    problem->message = "is not a usable binary dictionary (no entries, a truncated table, or texts outside the file)";
    return false;
  }
  if (dict->LoadFromTXTFileA(path.c_str()) > 0) return true;
  if (dict->LastFormatError() != DictFormatError::kNone) {
    problem->hasEntry = true;
    problem->entry = dict->LastFormatErrorEntry();
    problem->message = FormatErrorMessage(dict->LastFormatError(), problem->entry);
  } else {
    problem->message = "holds no entry: no line end followed by \"qadmo_res_No.\" was found";
  }
  return false;
}

std::string DescribeLoadProblem(const std::string& path, const DictLoadProblem& problem) {
  if (!problem.hasEntry) return path + ": " + problem.message;
  return path + ": entry " + std::to_string(problem.entry) + ": " + problem.message;
}
