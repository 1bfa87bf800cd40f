// Windows side of code page 936: WideCharToMultiByte(936), best-fit mapping off, so a character
// that would turn into a look-alike or the default "?" counts as missing.
#include <windows.h>

#include "code_page_936.h"

Cp936Char EncodeCp936Uncached(uint32_t codePoint) {
  Cp936Char result = {0, {0, 0}};
  if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return result;
  const wchar_t unit = static_cast<wchar_t>(codePoint);
  char out[4] = {0, 0, 0, 0};
  BOOL usedDefault = FALSE;
  const int written = WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, &unit, 1, out, sizeof out, nullptr, &usedDefault);
  if (written < 1 || written > 2 || usedDefault) return result;
  result.length = written;
  result.bytes[0] = static_cast<unsigned char>(out[0]);
  result.bytes[1] = written == 2 ? static_cast<unsigned char>(out[1]) : 0;
  return result;
}

uint32_t DecodeCp936(unsigned char lead, unsigned char trail) {
  const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  wchar_t out[2] = {0, 0};
  // A code that is not a character makes the conversion fail instead of yielding the default.
  const int written = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, in, 2, out, 2);
  return written == 1 ? out[0] : 0;
}
