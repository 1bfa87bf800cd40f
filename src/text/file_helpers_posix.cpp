// POSIX twin of the whole-file helpers: the same results as the Win32 ones wherever POSIX can
// express them (share modes cannot; a read-only file is made writable the same way).
#include "text/file_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

// Owns one descriptor and closes it when the call returns, on every path; a negative value from a
// failed open is never closed. Copying is deleted so the descriptor is closed once.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads or writes until done, end of file, or an error (a short read is not an error).
template <typename Op>
int64_t Transfer(Op op, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = op(done, count - done);
    if (n < 0) {
      // An interrupted call moved nothing and is retried.
      if (errno == EINTR) continue;
      return -1;
    }
    // Zero bytes ends a read at end of file: the count so far is returned, so a short file gives
    // fewer bytes rather than -1.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

// Maps the Win32 dispositions onto open flags; an unknown disposition gives -1, which
// WriteFileBytes refuses before opening anything.
int OpenFlagsFor(uint32_t disposition) {
  switch (disposition) {
    case kCreateNew: return O_CREAT | O_EXCL;
    case kCreateAlways: return O_CREAT | O_TRUNC;
    case kOpenExisting: return 0;
    case kOpenAlways: return O_CREAT;
    case kTruncateExisting: return O_TRUNC;
    default: return -1;
  }
}

}  // namespace

int32_t ReadFileBytes(const char* path, void* buffer, uint32_t offsetLow, uint32_t offsetHigh, uint32_t countLow,
                      uint32_t /*countHigh*/) {
  if (path == nullptr) return -1;
  Fd file(::open(path, O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return -1;
  struct stat info;
  if (::fstat(file.get(), &info) != 0 || S_ISDIR(info.st_mode)) return -1;
  // With no buffer only the size is asked, cut to its low 32 bits: a file of 4 GiB + 10 bytes
  // reports 10.
  if (buffer == nullptr) return static_cast<int32_t>(static_cast<uint32_t>(info.st_size));

  // The two words join into one 64-bit offset; pread leaves the descriptor's own position alone.
  const off_t offset = static_cast<off_t>((static_cast<uint64_t>(offsetHigh) << 32) | offsetLow);
  char* out = static_cast<char*>(buffer);
  const int64_t done = Transfer(
      [&](size_t at, size_t n) { return ::pread(file.get(), out + at, n, offset + static_cast<off_t>(at)); },
      countLow);
  return static_cast<int32_t>(done);
}

int32_t WriteFileBytes(const char* path, const void* data, uint32_t offsetLow, uint32_t offsetHigh,
                       uint32_t lengthLow, uint32_t lengthHigh, uint32_t disposition) {
  if (path == nullptr || data == nullptr) return -1;
  const int flags = OpenFlagsFor(disposition);
  if (flags < 0) return -1;

  struct stat info;
  // Owner write permission is added before the open, so a read-only file does not make it fail.
  if (::stat(path, &info) == 0 && !(info.st_mode & S_IWUSR)) ::chmod(path, info.st_mode | S_IWUSR);

  Fd file(::open(path, O_WRONLY | O_CLOEXEC | flags, 0644));
  if (file.get() < 0) return -1;

  const bool append = offsetLow == 0xFFFFFFFFu && offsetHigh == 0xFFFFFFFFu;
  const off_t position = append ? ::lseek(file.get(), 0, SEEK_END)
                                : ::lseek(file.get(), static_cast<off_t>((static_cast<uint64_t>(offsetHigh) << 32) |
                                                                          offsetLow),
                                          SEEK_SET);
  if (position < 0) return -1;

  // Length (0, 0) takes strlen of the data; otherwise only the low word counts.
  const size_t length = (lengthLow == 0 && lengthHigh == 0) ? std::strlen(static_cast<const char*>(data)) : lengthLow;
  const char* bytes = static_cast<const char*>(data);
  const int64_t done =
      Transfer([&](size_t at, size_t n) { return ::write(file.get(), bytes + at, n); }, length);
  return static_cast<int32_t>(done);
}

int64_t QueryFileSize64(const char* path) {
  if (path == nullptr) return -1;
  struct stat info;
  if (::stat(path, &info) != 0 || S_ISDIR(info.st_mode)) return -1;
  // A file that exists but cannot be read is answered as unopenable, with -1.
  if (::access(path, R_OK) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

const char kPathSeparator = '/';

bool GetCurrentFolder(char* out, size_t outSize) {
  // getcwd fails when the folder and its terminator do not fit outSize bytes, giving false.
  return out != nullptr && outSize != 0 && ::getcwd(out, outSize) != nullptr;
}

UtcTime CurrentUtcTime() {
  const std::time_t now = std::time(nullptr);
  std::tm parts;
  // gmtime_r fills the local tm rather than a shared static one.
  gmtime_r(&now, &parts);
  return UtcTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}
