// Win32 side of the tools' file-system operations: the wide functions throughout, paths
// converted from UTF-8 at each call.
#include <windows.h>

#include "platform_files.h"
#include "win32_text.h"

namespace {

// Shared the way the module's own reader shares: other readers are fine, a writer is not.
HANDLE OpenForReading(const std::string& path) {
  // Read access is shared only with readers, so a file that another process holds open for writing
  // fails here with a sharing violation, which ProbeInputFile reports as locked.
  return CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Fills *info from an open handle, which is closed whether or not the query succeeded; a path that
// cannot be opened gives false. FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
  // No access rights are needed to read a file's identity, so a file open elsewhere still counts.
  HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool ok = GetFileInformationByHandle(file, info) != 0;
  CloseHandle(file);
  return ok;
}

// The path in the system code page, or empty when a character has no place there.
std::string InCodePage(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  BOOL lost = FALSE;
  // The first pass only measures: with no output buffer the call returns the byte count, and lost
  // is set when some character would need the default character. WC_NO_BEST_FIT_CHARS keeps a
  // look-alike substitute from counting as a match.
  const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, &lost);
  if (bytes <= 0 || lost) return std::string();
  std::string narrow(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), &narrow[0], bytes,
                      nullptr, &lost);
  // The second pass reports loss again, and any loss empties the result, so a caller never gets a
  // path with substituted characters.
  return lost ? std::string() : narrow;
}

}  // namespace

InputProblem ProbeInputFile(const std::string& path, int64_t* size) {
  WIN32_FILE_ATTRIBUTE_DATA attributes;
  // Attributes come first because they tell a missing path and a folder apart without opening
  // anything; a malformed name counts as missing.
  if (!GetFileAttributesExW(WideFromUtf8(path).c_str(), GetFileExInfoStandard, &attributes)) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME) {
      return InputProblem::kMissing;
    }
    return error == ERROR_ACCESS_DENIED ? InputProblem::kNoPermission : InputProblem::kOther;
  }
  if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return InputProblem::kFolder;
  // The file is opened the way the loader opens it, so a writer holding it shows up as kLocked
  // before the real load.
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return InputProblem::kLocked;
    return error == ERROR_ACCESS_DENIED ? InputProblem::kNoPermission : InputProblem::kOther;
  }
  LARGE_INTEGER length;
  const bool sized = GetFileSizeEx(file, &length) != 0;
  CloseHandle(file);
  // *size is written only on kNone; every failure leaves it untouched.
  if (!sized) return InputProblem::kOther;
  *size = length.QuadPart;
  return InputProblem::kNone;
}

bool ReadFilePart(const std::string& path, int64_t offset, size_t count, std::string* out) {
  out->clear();
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER position;
  position.QuadPart = offset;
  // A failed seek skips the loop and leaves out empty, with false.
  bool ok = SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
  out->resize(count);
  size_t done = 0;
  while (ok && done < count) {
    // ReadFile takes a DWORD count, so reads go in pieces of at most 16 MiB (1 << 24 bytes); a 40
    // MiB request takes three calls.
    const DWORD chunk = count - done > (1u << 24) ? (1u << 24) : static_cast<DWORD>(count - done);
    DWORD got = 0;
    ok = ReadFile(file, &(*out)[done], chunk, &got, nullptr) != 0;
    // A read of zero bytes is the end of the file: the loop stops with ok still true, so a range
    // past the end gives the bytes that exist. For example, offset 100 and count 80 in a 150-byte
    // file give 50 bytes and true.
    if (!ok || got == 0) break;
    done += got;
  }
  CloseHandle(file);
  out->resize(done);
  return ok;
}

std::string LoaderPath(const std::string& path, bool shortNameToo) {
  // The loaders take only the backslash as a separator; Windows takes either.
  std::wstring wide = WideFromUtf8(path);
  for (wchar_t& c : wide) c = c == L'/' ? L'\\' : c;
  std::string narrow = InCodePage(wide);
  // A path that fits the code page is returned as it is; the short (8.3) name is tried only when
  // asked for and only when the long one does not convert.
  if (!narrow.empty() || !shortNameToo) return narrow;
  wchar_t shortName[MAX_PATH];
  const DWORD length = GetShortPathNameW(wide.c_str(), shortName, MAX_PATH);
  // When the name does not fit, GetShortPathNameW returns the buffer size it needs, terminator
  // included, hence the >= MAX_PATH test. 0 is failure, which includes a path that does not exist.
  if (length == 0 || length >= MAX_PATH) return std::string();
  return InCodePage(std::wstring(shortName, length));
}

bool PathExists(const std::string& path) {
  return GetFileAttributesW(WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  // The volume serial number together with the 64-bit file index names one file, so two spellings
  // of a path, or two hard links, compare equal. A path that cannot be opened makes the answer
  // false.
  if (!FileIdentity(a, &first) || !FileIdentity(b, &second)) return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

TargetKind InspectTarget(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return TargetKind::kAbsent;
  // The reparse bit is tested before the folder bit, so a link to a folder reports as a link. The
  // folder test comes before read-only because a folder may carry that bit too.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return TargetKind::kSymbolicLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return TargetKind::kFolder;
  if (attributes & FILE_ATTRIBUTE_READONLY) return TargetKind::kReadOnlyFile;
  return TargetKind::kFile;
}

bool CreateTempFileBeside(const std::string& beside, std::string* tempPath, WriteHandle* handle) {
  std::string folder = ".";
  const size_t slash = beside.find_last_of("\\/");
  // A lone leading separator is kept: "\\a.txt" gives "\\", "C:\\out\\a.txt" gives "C:\\out", and
  // a bare name gives ".". The temporary file then sits in the target's own folder.
  if (slash != std::string::npos) folder = beside.substr(0, slash == 0 ? 1 : slash);
  wchar_t name[MAX_PATH];
  // With 0 as the unique number, GetTempFileNameW also creates the empty file. That is why the
  // open below uses TRUNCATE_EXISTING and removes the name when the open fails.
  if (GetTempFileNameW(WideFromUtf8(folder).c_str(), L"qxd", 0, name) == 0) return false;
  // Share mode 0: no other handle can open the file while it is being written.
  HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DeleteFileW(name);
    return false;
  }
  tempPath->assign(Utf8FromWide(name, wcslen(name)));
  *handle = reinterpret_cast<WriteHandle>(file);
  return true;
}

bool WriteToFile(WriteHandle handle, const char* data, size_t size) {
  while (size > 0) {
    const DWORD chunk = size > (1u << 24) ? (1u << 24) : static_cast<DWORD>(size);
    DWORD written = 0;
    // WriteFile may write less than asked, so the loop advances by what was written. Zero bytes
    // written counts as failure, so the loop cannot spin.
    if (!WriteFile(reinterpret_cast<HANDLE>(handle), data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

bool CloseWrittenFile(WriteHandle handle) {
  HANDLE file = reinterpret_cast<HANDLE>(handle);
  // The file is flushed before closing, so its bytes are on disk before it is moved into place.
  // The handle is closed even when the flush failed, and both steps must succeed.
  const bool flushed = FlushFileBuffers(file) != 0;
  return CloseHandle(file) != 0 && flushed;
}

bool MoveFileIntoPlace(const std::string& from, const std::string& to, bool replace) {
  // MOVEFILE_WRITE_THROUGH returns only once the move is on disk; without replace, an existing
  // target makes the move fail.
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  return MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(), flags) != 0;
}

// The result of DeleteFileW is dropped, so a missing file is not an error.
void RemoveFileQuietly(const std::string& path) { DeleteFileW(WideFromUtf8(path).c_str()); }
