/*
 * Converts between UTF-8 and UTF-16 in two passes each, one to measure and one to fill. A
 * measuring failure returns 0 and gives an empty string.
 */
#include "win32_text.h"

#include <windows.h>

std::wstring WideFromUtf8(const char* text, size_t size) {
  // A zero length returns early because the conversion call fails on it.
  if (size == 0) return std::wstring();
  const int units = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0);
  std::wstring wide(static_cast<size_t>(units > 0 ? units : 0), L'\0');
  if (units > 0) MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(size), &wide[0], units);
  return wide;
}

std::string Utf8FromWide(const wchar_t* text, size_t size) {
  if (size == 0) return std::string();
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), &narrow[0], bytes, nullptr, nullptr);
  return narrow;
}
