// The platform part of loading a glyph font: the font keeps its path as wide characters, and the
// Win32 build reads the file through that wide path.
#pragma once
#include <cstdint>

// Fills widePath (terminated) from the 8-bit path and reads exactly `size` bytes of the file into
// sheet. False when the path does not convert whole or the read comes up short.
bool ReadGlyphFontFile(const char* path, wchar_t (&widePath)[260], uint8_t* sheet, uint32_t size) noexcept;
