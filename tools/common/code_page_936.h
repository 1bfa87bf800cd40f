// Code page 936 (GBK), the code page in which the module draws its glyphs. Behind this one
// interface the host uses iconv and Windows its own conversions; encoding answers are cached,
// since a large dictionary asks about the same few thousand characters millions of times.
#pragma once
#include <cstdint>

struct Cp936Char {
  int length;          // 1 or 2 bytes; 0 when code page 936 has no character for the code point
  unsigned char bytes[2];
};

// Characters beyond U+FFFF never count as representable: the module converts one UTF-16 unit at a
// time, and half a surrogate pair becomes "?".
Cp936Char EncodeCp936(uint32_t codePoint);

// The platform's own conversion of one BMP code point, without the cache.
Cp936Char EncodeCp936Uncached(uint32_t codePoint);

// The character of a two-byte code, or 0 when the code stands for none (an unassigned or a
// user-defined code the platform does not map).
uint32_t DecodeCp936(unsigned char lead, unsigned char trail);
