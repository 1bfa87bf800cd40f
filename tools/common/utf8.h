// UTF-8 as the module's conversions (MultiByteToWideChar with CP_UTF8) meet it: strict decoding
// (no overlong forms, no surrogates, nothing above U+10FFFF), and the UTF-16 size of a text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct Utf8Char {
  uint32_t codePoint;  // U+FFFD for an invalid sequence
  size_t length;       // bytes consumed; 1 for an invalid byte
  bool valid;
};

// Decodes the character at text[0]; size > 0.
Utf8Char DecodeUtf8(const char* text, size_t size);
// Offset of the first invalid byte, or size when the whole text is valid UTF-8.
size_t FirstInvalidUtf8(const char* text, size_t size);
// UTF-16 units of the text's conversion, terminator included; each invalid byte counts as one
// replacement character.
uint32_t Utf16UnitsWithTerminator(const char* text, size_t size);
// The UTF-8 bytes of a code point up to U+10FFFF.
std::string EncodeUtf8(uint32_t codePoint);
