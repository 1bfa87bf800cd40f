/*
 * Checks an output target before any work and writes content to it through OutputWriter. Open
 * creates a temporary file beside the target, or nothing for "-". Write buffers small pieces and
 * writes large ones straight through. Commit flushes, closes and moves the temporary file into
 * place. A failed write sets failed_, which stops every later write and makes Commit report the
 * failure. open_ tells the destructor whether a temporary file still has to be removed.
 */
#include "output_file.h"

#include "platform_console.h"

namespace {

// 64 KiB.
constexpr size_t kBufferSize = 1 << 16;

}  // namespace

// Inputs are compared before the target's kind is inspected, so naming an input as the output is
// refused even with --force.
bool CheckOutputTarget(const OutputTarget& target, const std::vector<std::string>& inputs, std::string* error) {
  if (target.path.empty()) {
    *error = "no output file given (-o FILE, or -o - for the standard output)";
    return false;
  }
  if (target.IsStandardOutput()) return true;
  for (const std::string& input : inputs) {
    if (SameFile(input, target.path)) {
      *error = target.path + ": is also an input file; write to another file";
      return false;
    }
  }
  switch (InspectTarget(target.path)) {
    case TargetKind::kAbsent:
      return true;
    case TargetKind::kFolder:
      *error = target.path + ": is a folder; name a file to write";
      return false;
    case TargetKind::kFile:
      // Only an ordinary writable file may be replaced, and only with force. Every case that
      // breaks out of the switch ends in the "exists already" message.
      if (target.force) return true;
      break;
    case TargetKind::kReadOnlyFile:
      if (target.force) {
        *error = target.path + ": is read-only, and --force does not replace a read-only file; make it writable "
                               "first if it is meant to be replaced";
        return false;
      }
      break;
    case TargetKind::kSymbolicLink:
      if (target.force) {
        *error = target.path + ": is a symbolic link, and --force does not replace links (it would put a file in "
                               "the link's place and leave the file it points to unchanged); name the file itself "
                               "as the output, or remove the link first";
        return false;
      }
      break;
  }
  *error = target.path + ": exists already; use --force to replace it";
  return false;
}

OutputWriter::~OutputWriter() {
  // Commit sets open_ to false, so a committed file is never removed here.
  if (!open_ || target_.IsStandardOutput()) return;
  CloseWrittenFile(handle_);
  RemoveFileQuietly(tempPath_);
}

bool OutputWriter::Open(const OutputTarget& target, std::string* error) {
  target_ = target;
  buffer_.reserve(kBufferSize);
  if (!target.IsStandardOutput() && !CreateTempFileBeside(target.path, &tempPath_, &handle_)) {
    *error = target.path + ": cannot create a file in its folder";
    return false;
  }
  open_ = true;
  return true;
}

void OutputWriter::Write(const char* data, size_t size) {
  if (failed_) return;
  // Example: with 60000 bytes buffered and 8000 more arriving, 68000 exceeds 65536, so the buffer
  // is flushed first and the 8000 are then buffered.
  if (buffer_.size() + size > kBufferSize && !Flush()) return;
  // Pieces of 64 KiB or more bypass the buffer, which was just emptied, so the order of the bytes
  // is kept.
  if (size >= kBufferSize) {
    failed_ = target_.IsStandardOutput() ? !WriteStandardOutput(data, size) : !WriteToFile(handle_, data, size);
    return;
  }
  buffer_.append(data, size);
}

bool OutputWriter::Flush() {
  if (!buffer_.empty() && !failed_) {
    failed_ = target_.IsStandardOutput() ? !WriteStandardOutput(buffer_.data(), buffer_.size())
                                         : !WriteToFile(handle_, buffer_.data(), buffer_.size());
  }
  // The buffer is cleared even after a failed write, since failed_ already blocks every later
  // write.
  buffer_.clear();
  return !failed_;
}

bool OutputWriter::Commit(std::string* error) {
  const bool flushed = Flush();
  if (target_.IsStandardOutput()) {
    open_ = false;
    if (!flushed) *error = "the standard output did not take all of the content";
    return flushed;
  }
  // The file is closed even when the flush failed, so the handle is not left open.
  const bool closed = CloseWrittenFile(handle_);
  open_ = false;
  if (!flushed || !closed) {
    RemoveFileQuietly(tempPath_);
    *error = target_.path + ": writing failed (is the disk full?)";
    return false;
  }
  // Without force, a target that appeared after CheckOutputTarget makes the move fail rather than
  // being overwritten.
  if (!MoveFileIntoPlace(tempPath_, target_.path, target_.force)) {
    RemoveFileQuietly(tempPath_);
    *error = target_.path + (target_.force ? ": cannot be replaced" : ": exists already; use --force to replace it");
    return false;
  }
  return true;
}

bool WriteOutputBytes(const OutputTarget& target, const std::string& content, std::string* error) {
  OutputWriter writer;
  if (!writer.Open(target, error)) return false;
  writer.Write(content);
  return writer.Commit(error);
}
