/*
 * Reads a file through a POSIX descriptor. Open refuses while a descriptor is already held, opens
 * the file read-only and not inherited across exec, rejects folders and records the size from
 * fstat. Read loops until the count is met, the file ends or an error occurs.
 */
#include "text/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

FileReader::~FileReader() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool FileReader::Open(const char* path) {
  if (path == nullptr || handle_ >= 0) return false;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return false;
  }
  handle_ = fd;
  size_ = static_cast<int64_t>(info.st_size);
  return true;
}

// A regular file gives all that is asked unless it ends; a signal may still cut a read short.
int32_t FileReader::Read(void* into, uint32_t count) {
  // Counts above 0x7FFFFFFF are refused, so the total always fits the int32_t result.
  if (handle_ < 0 || count > 0x7FFFFFFFu) return -1;
  char* out = static_cast<char*>(into);
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(static_cast<int>(handle_), out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  return static_cast<int32_t>(done);
}
