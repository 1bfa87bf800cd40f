// FileIo: a small per-component object holding a log file name and a 1 MiB work buffer. Nothing
// writes a log: the name is stored and nobody reads it. The whole-file helpers are free functions
// and do not go through an instance. The buffer is taken only when a writer first asks for it:
// the module's instances never do, and a 32-bit game has no megabytes to spare.
#pragma once
#include <cstdint>

class FileIo {
 public:
  static constexpr uint32_t kBufferCapacity = 1048576;

  FileIo() = default;
  ~FileIo();
  FileIo(const FileIo&) = delete;
  FileIo& operator=(const FileIo&) = delete;

  // Copies at most 259 characters; a null name selects "QXClog.log". Returns 1 in every case.
  int SetLogFileName(const char* name);

  const char* LogFileName() const { return logFileName_; }
  // The work buffer, allocated (1 MiB, zero-filled) at the first call; null when that fails.
  uint8_t* WorkBuffer();
  bool HasWorkBuffer() const { return buffer_ != nullptr; }
  uint32_t BufferCapacity() const { return kBufferCapacity; }

 private:
  char logFileName_[260] = {};
  uint8_t* buffer_ = nullptr;  // null until WorkBuffer() is first called
};
