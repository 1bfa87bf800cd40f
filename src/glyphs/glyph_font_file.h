// The platform part of loading a glyph font: the font keeps its path as wide characters, and the
// Win32 build reads the file through that wide path.
#pragma once
#include <cstdint>

// Fills widePath (terminated) from the 8-bit path; false when the path does not convert whole.
bool WideGlyphFontPath(const char* path, wchar_t (&widePath)[260]) noexcept;
// Exactly `count` bytes of the file from `offset` into `into`; false when fewer can be read.
bool ReadGlyphFontFileBytes(const char* path, const wchar_t* widePath, uint32_t offset, uint32_t count,
                            uint8_t* into) noexcept;
