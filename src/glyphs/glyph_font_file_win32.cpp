// Win32: the 8-bit path is in the ANSI code page; the file is read through its wide form.
#include <windows.h>

#include "glyphs/glyph_font_file.h"
#include "text/file_helpers.h"

bool ReadGlyphFontFile(const char* path, wchar_t (&widePath)[260], uint8_t* sheet, uint32_t size) noexcept {
  // A path cut short could name another file, so a conversion that does not fit refuses the font.
  if (MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, 260) == 0) {
    widePath[0] = L'\0';
    return false;
  }
  return ReadFileBytesW(widePath, sheet, 0, 0, size, 0) == static_cast<int32_t>(size);
}
