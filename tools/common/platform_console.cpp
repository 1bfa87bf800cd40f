// The message functions of the console, the same on every platform: format, then hand the UTF-8
// text to the platform's writer.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform_console.h"

namespace {

// Formats into a 512-byte stack buffer first. Only when vsnprintf reports a longer result is a
// string of exactly that length allocated and formatted again.
std::string Format(const char* format, va_list arguments) {
  char small[512];
  va_list copy;
  // One vsnprintf call consumes a va_list, so the first pass uses a copy and the second pass uses
  // the original.
  va_copy(copy, arguments);
  const int length = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  // A formatting error yields empty text.
  if (length < 0) return std::string();
  if (static_cast<size_t>(length) < sizeof small) return std::string(small, static_cast<size_t>(length));
  // The extra byte holds the terminator vsnprintf writes; the resize below removes it.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(&text[0], text.size(), format, arguments);
  text.resize(static_cast<size_t>(length));
  return text;
}

void PrintTo(bool (*write)(const char*, size_t), const char* format, va_list arguments) {
  const std::string text = Format(format, arguments);
  write(text.data(), text.size());
}

}  // namespace

void PrintOut(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PrintTo(WriteStandardOutput, format, arguments);
  va_end(arguments);
}

void PrintErr(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PrintTo(WriteStandardError, format, arguments);
  va_end(arguments);
}
