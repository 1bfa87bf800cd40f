// Test support shared by the host and Wine tests: scratch folders and small file utilities.
#pragma once
#include <string>

// A fresh, empty folder under the system's temporary folder, removed with its files on exit.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + separator + name
  std::string File(const std::string& name) const;
  // Writes a file of that name here and returns its path.
  std::string Write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& content);

#ifdef _WIN32
// The folder of the running program, without a trailing backslash (where the module and the game
// files sit in the Windows tests).
std::string ProgramFolder();
#endif
