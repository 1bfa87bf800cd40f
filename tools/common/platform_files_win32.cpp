// Win32 side of the tool's file-system operations.
#include "platform_files.h"

#include <windows.h>

#include <cstdlib>

namespace {

bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
  // No access rights are needed to read a file's identity, so a file open elsewhere still counts.
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool ok = GetFileInformationByHandle(file, info) != 0;
  CloseHandle(file);
  return ok;
}

}  // namespace

bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  if (!FileIdentity(a, &first) || !FileIdentity(b, &second)) return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

bool CreateTempFileBeside(const std::string& beside, std::string* tempPath) {
  std::string folder = ".";
  const size_t slash = beside.find_last_of("\\/");
  if (slash != std::string::npos) folder = beside.substr(0, slash == 0 ? 1 : slash);
  char name[MAX_PATH];
  if (GetTempFileNameA(folder.c_str(), "qxd", 0, name) == 0) return false;
  tempPath->assign(name);
  return true;
}

bool MoveFileIntoPlace(const std::string& from, const std::string& to, bool replace) {
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  return MoveFileExA(from.c_str(), to.c_str(), flags) != 0;
}

void RemoveFileQuietly(const std::string& path) { DeleteFileA(path.c_str()); }

namespace {

UINT g_consoleCodePage = 0;

// The console's code page outlives the process; the user's own is given back at exit.
void RestoreConsole() { SetConsoleOutputCP(g_consoleCodePage); }

}  // namespace

void PrepareConsole() {
  g_consoleCodePage = GetConsoleOutputCP();
  if (g_consoleCodePage == 0 || g_consoleCodePage == CP_UTF8) return;  // no console, or already UTF-8
  SetConsoleOutputCP(CP_UTF8);
  std::atexit(RestoreConsole);
}
