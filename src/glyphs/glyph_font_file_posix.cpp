// POSIX twin: paths are bytes, so the wide copy is only a record; the reads use the 8-bit path.
#include "glyphs/glyph_font_file.h"
#include "text/file_helpers.h"

bool WideGlyphFontPath(const char* path, wchar_t (&widePath)[260]) noexcept {
  size_t i = 0;
  for (; path[i] != '\0'; ++i) {
    if (i + 1 == 260) {
      widePath[0] = L'\0';
      return false;
    }
    widePath[i] = static_cast<unsigned char>(path[i]);
  }
  widePath[i] = L'\0';
  return true;
}

bool ReadGlyphFontFileBytes(const char* path, const wchar_t* /*widePath*/, uint32_t offset, uint32_t count,
                            uint8_t* into) noexcept {
  return ReadFileBytes(path, into, offset, 0, count, 0) == static_cast<int32_t>(count);
}
