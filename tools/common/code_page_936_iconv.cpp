// Host side of code page 936: glibc's iconv "CP936".
#include <iconv.h>

#include "code_page_936.h"

// Converts through a UTF-32LE-to-CP936 converter opened on the first call and reused. A failed
// open, a failed conversion or a result other than one or two bytes gives length 0.
Cp936Char EncodeCp936Uncached(uint32_t codePoint) {
  static iconv_t converter = iconv_open("CP936", "UTF-32LE");
  Cp936Char result = {0, {0, 0}};
  if (converter == reinterpret_cast<iconv_t>(-1)) return result;
  // The code point is laid out little-endian with the fourth byte left 0; for example U+4E2D
  // becomes 2D 4E 00 00.
  char in[4] = {static_cast<char>(codePoint), static_cast<char>(codePoint >> 8), static_cast<char>(codePoint >> 16),
                0};
  char out[8];
  char* inPointer = in;
  char* outPointer = out;
  size_t inLeft = sizeof in;
  size_t outLeft = sizeof out;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);  // back to the initial state after a failure
  if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1)) return result;
  const size_t written = sizeof out - outLeft;
  // Cp936Char holds at most two bytes, so a longer result counts as not mappable.
  if (written < 1 || written > 2) return result;
  result.length = static_cast<int>(written);
  result.bytes[0] = static_cast<unsigned char>(out[0]);
  result.bytes[1] = written == 2 ? static_cast<unsigned char>(out[1]) : 0;
  return result;
}

// Decodes one two-byte code; any pair that does not convert to exactly one character gives 0.
uint32_t DecodeCp936(unsigned char lead, unsigned char trail) {
  static iconv_t converter = iconv_open("UTF-32LE", "CP936");
  if (converter == reinterpret_cast<iconv_t>(-1)) return 0;
  char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  unsigned char out[8];
  char* inPointer = in;
  char* outPointer = reinterpret_cast<char*>(out);
  size_t inLeft = sizeof in;
  size_t outLeft = sizeof out;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1)) return 0;
  if (sizeof out - outLeft != 4) return 0;  // not one character
  // Reassembles the little-endian UTF-32 unit: bytes 2D 4E 00 00 give 0x4E2D.
  return out[0] | uint32_t{out[1]} << 8 | uint32_t{out[2]} << 16 | uint32_t{out[3]} << 24;
}
