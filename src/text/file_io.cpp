/*
 * Allocates FileIo's zero-filled work buffer on the first request and frees it on destruction. It
 * also stores a log file name that is always terminated and never longer than 259 characters.
 */
#include "text/file_io.h"

#include <cstring>
#include <new>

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
