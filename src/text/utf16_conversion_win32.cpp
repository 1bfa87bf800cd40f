/*
 * Converts NUL-terminated UTF-8 to UTF-16 with MultiByteToWideChar; a null `out` only counts
 * units, terminator included.
 */
#include "text/utf16_conversion.h"

#include <windows.h>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 units are wchar_t on Windows");

int ConvertUtf8ToUtf16(const char* text, char16_t* out, int room) {
  return MultiByteToWideChar(CP_UTF8, 0, text, -1, reinterpret_cast<wchar_t*>(out), out == nullptr ? 0 : room);
}
