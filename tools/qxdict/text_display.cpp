/*
 * Formats dictionary text for report lines and for JSON by walking it one character at a time with
 * DecodeUtf8, advancing by each decoded length. DisplayText escapes invalid bytes and controls and
 * cuts long texts. DisplayList joins several DisplayText results and counts the ones left out.
 * JsonString replaces undecodable bytes with U+FFFD.
 */
#include "text_display.h"

#include <cstdio>

#include "utf8.h"

namespace {

void AppendByteEscape(std::string& out, unsigned char byte) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\x%02X", byte);
  out += escape;
}

}  // namespace

std::string DisplayText(const char* text, size_t size, size_t maxBytes) {
  std::string out;
  for (size_t at = 0; at < size;) {
    // The limit is checked before each character, so a multibyte character that starts just below
    // maxBytes is still shown whole, and the output can cover slightly more than maxBytes of
    // input.
    if (at >= maxBytes) {
      out += "...";
      break;
    }
    const Utf8Char c = DecodeUtf8(text + at, size - at);
    const auto byte = static_cast<unsigned char>(text[at]);
    if (!c.valid) {
      AppendByteEscape(out, byte);
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\\') {
      out += "\\\\";
    } else if (c.codePoint < 0x20 || c.codePoint == 0x7F) {
      AppendByteEscape(out, byte);
    } else {
      out.append(text + at, c.length);
    }
    at += c.length;
  }
  return out;
}

std::string DisplayList(const std::vector<std::string>& items, size_t maxShown) {
  std::string list;
  const size_t shown = items.size() < maxShown ? items.size() : maxShown;
  for (size_t i = 0; i < shown; ++i) list += (i ? ", " : "") + DisplayText(items[i].data(), items[i].size());
  // With 8 items and maxShown 5, five texts are joined and " and 3 more" is added.
  if (items.size() > shown) list += " and " + std::to_string(items.size() - shown) + " more";
  return list;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t at = 0; at < text.size();) {
    const Utf8Char c = DecodeUtf8(text.data() + at, text.size() - at);
    if (!c.valid) {
      out += "\xEF\xBF\xBD";
    } else if (c.codePoint == '"' || c.codePoint == '\\') {
      out += '\\';
      out += static_cast<char>(c.codePoint);
    } else if (c.codePoint < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c.codePoint));
      out += escape;
    } else {
      out.append(text, at, c.length);
    }
    at += c.length;
  }
  return out + "\"";
}
