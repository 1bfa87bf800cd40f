#include "text/file_io.h"

#include <cstring>
#include <new>

FileIo::FileIo()
    : logFileName_{},
      buffer_(nullptr),
      bufferCapacity_(kBufferCapacity),
      bufferFill_(0),
      open_(&CreateFileA),
      openWide_(&CreateFileW),
      write_(&WriteFile),
      read_(&ReadFile),
      seek_(&SetFilePointer),
      unusedSlot_(nullptr),
      close_(&CloseHandle) {}

uint8_t* FileIo::WorkBuffer() {
  if (buffer_ == nullptr) buffer_ = new (std::nothrow) uint8_t[kBufferCapacity]();
  return buffer_;
}

FileIo::~FileIo() { delete[] buffer_; }

int FileIo::SetLogFileName(const char* name) {
  if (name == nullptr) name = "QXClog.log";
  const size_t length = strnlen(name, sizeof(logFileName_) - 1);
  std::memcpy(logFileName_, name, length);
  logFileName_[length] = '\0';
  return 1;
}
