// Writing gettext PO files, streamed message by message, in the form gettext's own tools write
// and read: strings quoted with C escapes, a string holding line ends split into one quoted line
// per line after an empty first string, comments before the message.
#pragma once
#include <cstddef>
#include <string>

#include "output_file.h"

struct PoMessage {
  std::string extractedComment;  // "#." lines, one per line of this text; none when empty
  const char* msgctxt;           // null: none
  size_t msgctxtSize;
  const char* msgid;
  size_t msgidSize;
  const char* msgstr;
  size_t msgstrSize;
};

// The keyword followed by the text quoted for PO: `msgid "text"\n` or, for a text holding line
// ends, `msgid ""\n"line 1\n"\n"line 2"\n`.
std::string PoField(const char* keyword, const char* text, size_t size);
void WritePoMessage(OutputWriter& out, const PoMessage& message);
