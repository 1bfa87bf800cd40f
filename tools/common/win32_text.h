// UTF-8 <-> UTF-16 for the Windows side of the tools: paths and console text are UTF-8 inside the
// tool and UTF-16 at every Windows call.
#pragma once
#include <cstddef>
#include <string>

// Bytes that are not UTF-8 become U+FFFD.
std::wstring WideFromUtf8(const char* text, size_t size);
inline std::wstring WideFromUtf8(const std::string& text) { return WideFromUtf8(text.data(), text.size()); }
std::string Utf8FromWide(const wchar_t* text, size_t size);
inline std::string Utf8FromWide(const std::wstring& text) { return Utf8FromWide(text.data(), text.size()); }
