/*
 * Creates uniquely named scratch folders and deletes them with all their contents on destruction.
 * Win32 or POSIX calls are chosen at compile time. Also provides helpers that read and write whole
 * files as raw bytes. On Windows the folder name joins the process id with a process-wide counter;
 * elsewhere mkdtemp picks the name.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <ftw.h>
#include <unistd.h>
#include <cstdlib>
#endif

namespace {
// The counter is atomic, so TempDirs created on several threads at once still get distinct
// numbers.
std::atomic<int> g_counter{0};

#ifdef _WIN32
const char kSeparator = '\\';
void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      // Skipping "." and ".." avoids recursing into this folder itself or into its parent.
      if (name == "." || name == "..") continue;
      const std::string child = path + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        // Clearing the attributes first is needed because DeleteFileA fails on a read-only file.
        SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(child.c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  // RemoveDirectoryA only succeeds once the loop above has emptied the folder.
  RemoveDirectoryA(path.c_str());
}
#else
const char kSeparator = '/';
void RemoveTree(const std::string& path) {
  nftw(
      path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
      FTW_DEPTH | FTW_PHYS);
}
#endif
}  // namespace

TempDir::TempDir() {
#ifdef _WIN32
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  path_ = std::string(base) + "qxtest-" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(g_counter++);
  if (!CreateDirectoryA(path_.c_str(), nullptr)) throw std::runtime_error("cannot create " + path_);
#else
  std::string pattern = "/tmp/qxtest-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create temp dir");
  path_ = pattern;
#endif
}

TempDir::~TempDir() { RemoveTree(path_); }

std::string TempDir::File(const std::string& name) const { return path_ + kSeparator + name; }

std::string TempDir::Write(const std::string& name, const std::string& content) const {
  const std::string path = File(name);
  WriteWholeFile(path, content);
  return path;
}

#ifdef _WIN32
std::string ProgramFolder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string full(path, length);
  // Cuts the path at its last backslash, dropping the executable's own name.
  return full.substr(0, full.rfind('\\'));
}
#endif

std::string ReadWholeFile(const std::string& path) {
  // Binary mode keeps CR LF pairs unchanged. A file that cannot be opened yields an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteWholeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}
