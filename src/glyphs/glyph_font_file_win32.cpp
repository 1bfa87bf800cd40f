// Win32: the 8-bit path is in the ANSI code page; the file is read through its wide form.
#include <windows.h>

#include "glyphs/glyph_font_file.h"
#include "text/file_helpers.h"

bool WideGlyphFontPath(const char* path, wchar_t (&widePath)[260]) noexcept {
  // A path cut short could name another file, so a conversion that does not fit refuses the font.
  if (MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, 260) == 0) {
    widePath[0] = L'\0';
    return false;
  }
  return true;
}

bool ReadGlyphFontFileBytes(const char* /*path*/, const wchar_t* widePath, uint32_t offset, uint32_t count,
                            uint8_t* into) noexcept {
  return ReadFileBytesW(widePath, into, offset, 0, count, 0) == static_cast<int32_t>(count);
}
