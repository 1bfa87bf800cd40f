// Output files are written completely or not at all: the content goes to a fresh temporary file
// in the target's folder, which is renamed to the target once everything was written. Nothing is
// ever appended to an existing file, and no input file is ever replaced. The name "-" stands for
// the standard output, which receives the content as it is produced.
#pragma once
#include <string>
#include <vector>

#include "platform_files.h"

struct OutputTarget {
  std::string path;
  bool force = false;  // replace an existing file
  bool IsStandardOutput() const { return path == "-"; }
  // How the target is named in messages.
  std::string Name() const { return IsStandardOutput() ? "standard output" : path; }
};

// Refuses, before any work is done: a target that exists (without force); a target that is one
// of the inputs; and even with force a folder, a read-only file or a symbolic link, since
// replacing those is rarely what was meant (the message says what to do instead).
bool CheckOutputTarget(const OutputTarget& target, const std::vector<std::string>& inputs, std::string* error);

// Streams the content into the temporary file (or standard output) through a buffer, so a large
// output costs no more memory than the buffer. Destroyed without Commit, it removes the
// temporary file and leaves the target alone.
class OutputWriter {
 public:
  OutputWriter() = default;
  ~OutputWriter();
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  bool Open(const OutputTarget& target, std::string* error);
  void Write(const char* data, size_t size);
  void Write(const std::string& text) { Write(text.data(), text.size()); }
  // Flushes, closes and renames the temporary file to the target.
  bool Commit(std::string* error);

 private:
  bool Flush();

  OutputTarget target_;
  std::string tempPath_;
  WriteHandle handle_ = 0;
  bool open_ = false;
  bool failed_ = false;
  std::string buffer_;
};

// The usual case for small outputs: the content is at hand as bytes.
bool WriteOutputBytes(const OutputTarget& target, const std::string& content, std::string* error);
