// The few file-system operations the tool needs beyond the module's whole-file helpers: making
// a fresh temporary file, moving it into place, and telling whether two names are one file.
#pragma once
#include <string>

bool PathExists(const std::string& path);
// True when both names exist and designate the same file (links and spellings included).
bool SameFile(const std::string& a, const std::string& b);
// Creates an empty file with a fresh name in the folder of `beside` and returns its name.
bool CreateTempFileBeside(const std::string& beside, std::string* tempPath);
// Renames `from` to `to`. Without `replace`, an existing `to` makes it fail and stay untouched.
bool MoveFileIntoPlace(const std::string& from, const std::string& to, bool replace);
void RemoveFileQuietly(const std::string& path);
// Console output is UTF-8 wherever the platform needs telling.
void PrepareConsole();
