// The file-system operations of the tools. Every path is UTF-8, as the command line gives it; on
// Windows each call converts it to UTF-16 and uses the wide functions, so names in any script
// work whatever the system code page is.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Why an input file cannot be read, in the words a user acts on.
enum class InputProblem {
  kNone,
  kMissing,       // no such file (or a folder on the way is missing)
  kFolder,        // a folder, not a file
  kNoPermission,  // exists, but reading it (or reaching it) is not allowed
  kLocked,        // Windows: open in another program that keeps others from reading it
  kOther,
};
// Whether the file can be opened for reading, and its size when it can.
InputProblem ProbeInputFile(const std::string& path, int64_t* size);
std::string DescribeInputProblem(InputProblem problem);

// Reads up to `count` bytes from `offset`; false when the file cannot be read.
bool ReadFilePart(const std::string& path, int64_t offset, size_t count, std::string* out);
bool ReadWholeFile(const std::string& path, std::string* out);

// A path the dictionary's own loaders (8-bit paths) open as the same file, or empty when there is
// none. On POSIX that is the path itself. On Windows it is the path in the system code page when
// every character survives the conversion; with `shortNameToo`, the 8.3 short name is tried next.
std::string LoaderPath(const std::string& path, bool shortNameToo);

bool PathExists(const std::string& path);
// True when both names exist and designate the same file (links and spellings included).
bool SameFile(const std::string& a, const std::string& b);

// What an output path names now, for the decision whether --force may replace it.
enum class TargetKind { kAbsent, kFile, kReadOnlyFile, kSymbolicLink, kFolder };
TargetKind InspectTarget(const std::string& path);

// An open file being written: a descriptor on POSIX, a HANDLE on Windows.
using WriteHandle = intptr_t;
// Creates an empty file with a fresh name in the folder of `beside`, open for writing.
bool CreateTempFileBeside(const std::string& beside, std::string* tempPath, WriteHandle* handle);
bool WriteToFile(WriteHandle handle, const char* data, size_t size);
// Flushes to the disk and closes; false when anything written may be lost.
bool CloseWrittenFile(WriteHandle handle);
// Renames `from` to `to`. Without `replace`, an existing `to` makes it fail and stay untouched.
bool MoveFileIntoPlace(const std::string& from, const std::string& to, bool replace);
void RemoveFileQuietly(const std::string& path);
