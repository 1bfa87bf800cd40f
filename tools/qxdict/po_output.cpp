/*
 * Turns one PO message into its text block and hands it to the writer in a single Write call. The
 * block holds the extracted-comment lines, then msgctxt when present, then msgid and msgstr, each
 * quoted by PoField, and ends with a blank line. Field texts are taken as pointer and size, so a
 * zero byte inside them is escaped as octal and does not end the string.
 */
#include "po_output.h"

#include <cstdio>

namespace {

// C escapes as gettext's reader takes them; other control bytes in octal.
void AppendEscaped(std::string& out, char c) {
  switch (c) {
    case '\\': out += "\\\\"; return;
    case '"': out += "\\\""; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\v': out += "\\v"; return;
    default:
      break;
  }
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x20 || byte == 0x7F) {
    char octal[8];
    // %03o always gives three digits, so a following digit can't be read as part of the escape;
    // byte 0x01 becomes \001.
    std::snprintf(octal, sizeof octal, "\\%03o", byte);
    out += octal;
    return;
  }
  out += c;
}

}  // namespace

std::string PoField(const char* keyword, const char* text, size_t size) {
  std::string out = keyword;
  // Split after each line end, as gettext does, unless the only one ends the text.
  bool multiline = false;
  // Stops one byte short of the end, so "a\n" stays on one line while "a\nb" and "a\n\n" are
  // split.
  for (size_t i = 0; i + 1 < size; ++i) {
    if (text[i] == '\n') multiline = true;
  }
  out += multiline ? " \"\"\n\"" : " \"";
  for (size_t i = 0; i < size; ++i) {
    AppendEscaped(out, text[i]);
    // There is no split after the final byte, so the closing quote follows it directly.
    if (multiline && text[i] == '\n' && i + 1 < size) out += "\"\n\"";
  }
  out += "\"\n";
  return out;
}

void WritePoMessage(OutputWriter& out, const PoMessage& message) {
  std::string block;
  if (!message.extractedComment.empty()) {
    size_t start = 0;
    // Each line of the comment becomes one "#." line. A trailing line end adds no empty line:
    // "a\n" gives just "#. a". An empty line inside the text gives a bare "#. ".
    while (start < message.extractedComment.size()) {
      size_t end = message.extractedComment.find('\n', start);
      if (end == std::string::npos) end = message.extractedComment.size();
      block += "#. " + message.extractedComment.substr(start, end - start) + "\n";
      start = end + 1;
    }
  }
  if (message.msgctxt != nullptr) block += PoField("msgctxt", message.msgctxt, message.msgctxtSize);
  block += PoField("msgid", message.msgid, message.msgidSize);
  block += PoField("msgstr", message.msgstr, message.msgstrSize);
  block += "\n";
  out.Write(block);
}
