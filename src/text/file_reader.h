// A file read from start to end in pieces through one open handle, for loaders that keep only what
// they make of a file, not the file. Opened with the sharing of the whole-file helpers, so a file
// another program holds open, even for writing, is read alike.
#pragma once
#include <cstdint>

class FileReader {
 public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // False when the file cannot be opened for reading (or is a folder).
  bool Open(const char* path);
  // The file's full 64-bit size when it was opened, or -1.
  int64_t Size() const { return size_; }
  // The next `count` bytes into `into`: the number read, fewer only at the end of the file; -1 on
  // failure.
  int32_t Read(void* into, uint32_t count);

 private:
  intptr_t handle_ = -1;  // a HANDLE or a file descriptor
  int64_t size_ = -1;
};
