/*
 * Decodes UTF-8 strictly, one character at a time. Finding the first bad byte and counting UTF-16
 * units both walk the text with it, and EncodeUtf8 goes the other way.
 */
#include "utf8.h"

Utf8Char DecodeUtf8(const char* text, size_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const Utf8Char invalid = {0xFFFD, 1, false};
  const unsigned char lead = bytes[0];
  if (lead < 0x80) return {lead, 1, true};
  size_t length;
  uint32_t codePoint;
  uint32_t minimum;
  // C0 and C1 are left out because they could only start overlong two-byte forms, and F5 upward
  // would pass U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, codePoint = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, codePoint = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, codePoint = lead & 0x07, minimum = 0x10000;
  } else {
    return invalid;
  }
  // An invalid sequence consumes one byte, so a caller resumes at the very next byte.
  if (size < length) return invalid;
  for (size_t i = 1; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return invalid;
    codePoint = (codePoint << 6) | (bytes[i] & 0x3F);
  }
  // The minimum rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800.
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return invalid;
  return {codePoint, length, true};
}

size_t FirstInvalidUtf8(const char* text, size_t size) {
  for (size_t at = 0; at < size;) {
    const Utf8Char c = DecodeUtf8(text + at, size - at);
    if (!c.valid) return at;
    at += c.length;
  }
  return size;
}

uint32_t Utf16UnitsWithTerminator(const char* text, size_t size) {
  // Starts at 1 for the terminator; a code point above U+FFFF takes a surrogate pair, so "a"
  // followed by U+1F600 gives 4.
  uint32_t units = 1;
  for (size_t at = 0; at < size;) {
    const Utf8Char c = DecodeUtf8(text + at, size - at);
    units += c.codePoint > 0xFFFF ? 2 : 1;
    at += c.length;
  }
  return units;
}

std::string EncodeUtf8(uint32_t codePoint) {
  std::string out;
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | codePoint >> 6);
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | codePoint >> 12);
  } else {
    out += static_cast<char>(0xF0 | codePoint >> 18);
  }
  // The continuation bytes, highest bits first: as many as the lead byte announced.
  const int continuations = codePoint < 0x80 ? 0 : codePoint < 0x800 ? 1 : codePoint < 0x10000 ? 2 : 3;
  // For U+4E2D the lead byte is E4, and shifts 6 and 0 add B8 and AD. Below 0x80 the loop starts
  // at -6 and adds nothing.
  for (int shift = 6 * (continuations - 1); shift >= 0; shift -= 6) {
    out += static_cast<char>(0x80 | ((codePoint >> shift) & 0x3F));
  }
  return out;
}
