// POSIX side of the tools' file-system operations.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform_files.h"

// stat distinguishes a missing path and a folder from other problems. Opening the file then
// confirms it can be read. The size comes from stat.
InputProblem ProbeInputFile(const std::string& path, int64_t* size) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    // ENOTDIR means a component on the way is not a folder, which is reported as missing.
    if (errno == ENOENT || errno == ENOTDIR) return InputProblem::kMissing;
    return errno == EACCES ? InputProblem::kNoPermission : InputProblem::kOther;
  }
  // Opening a folder read-only succeeds on POSIX, so folders must be caught before the open.
  if (S_ISDIR(info.st_mode)) return InputProblem::kFolder;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return errno == EACCES || errno == EPERM ? InputProblem::kNoPermission : InputProblem::kOther;
  ::close(fd);
  *size = static_cast<int64_t>(info.st_size);
  return InputProblem::kNone;
}

// Reads with pread from offset plus the bytes already read, retrying on EINTR. End of file stops
// early, and the string is cut to what was read: 100 bytes asked at offset 950 of a 1000-byte file
// give 50.
bool ReadFilePart(const std::string& path, int64_t offset, size_t count, std::string* out) {
  out->clear();
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  out->resize(count);
  size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(fd, &(*out)[done], count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  ::close(fd);
  out->resize(done);
  return true;
}

// The 8-bit loaders take POSIX paths as they are.
std::string LoaderPath(const std::string& path, bool) { return path; }

bool PathExists(const std::string& path) {
  struct stat info;
  // lstat counts a dangling symbolic link as existing.
  return ::lstat(path.c_str(), &info) == 0;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  // stat follows links, so a link and its target compare equal; a path that cannot be inspected is
  // never the same file.
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

TargetKind InspectTarget(const std::string& path) {
  struct stat info;
  // lstat reports a link as a link, not as the file it points to.
  if (::lstat(path.c_str(), &info) != 0) return TargetKind::kAbsent;
  if (S_ISLNK(info.st_mode)) return TargetKind::kSymbolicLink;
  if (S_ISDIR(info.st_mode)) return TargetKind::kFolder;
  // No write permission bit at all, or none for this user. The superuser may write anything,
  // so the bits are what a user set to protect the file.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0) {
    return TargetKind::kReadOnlyFile;
  }
  return TargetKind::kFile;
}

bool CreateTempFileBeside(const std::string& beside, std::string* tempPath, WriteHandle* handle) {
  // "out.bin" gives a name such as "out.bin.tmp-" followed by six characters chosen by mkstemp, in
  // the same folder, so the later rename stays on one file system.
  std::string pattern = beside + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  // mkstemp makes the file private (0600); the finished file gets the usual mode instead.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  tempPath->assign(name.data());
  *handle = fd;
  return true;
}

bool WriteToFile(WriteHandle handle, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(static_cast<int>(handle), data, size);
    if (written < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a failure; otherwise the loop could spin forever.
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool CloseWrittenFile(WriteHandle handle) {
  // The descriptor is closed even when fsync failed, and either failure makes the result false.
  const bool synced = ::fsync(static_cast<int>(handle)) == 0;
  return ::close(static_cast<int>(handle)) == 0 && synced;
}

bool MoveFileIntoPlace(const std::string& from, const std::string& to, bool replace) {
  // With replace, rename swaps the target in a single step.
  if (replace) return std::rename(from.c_str(), to.c_str()) == 0;
  // link() refuses an existing target, where rename() would silently replace it.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  // After the link the data is reachable under the target's name, so removing the temporary name
  // loses nothing.
  return true;
}

void RemoveFileQuietly(const std::string& path) { ::unlink(path.c_str()); }
