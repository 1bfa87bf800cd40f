// POSIX twin: paths are bytes, so the wide copy is only a record; the read uses the 8-bit path.
#include "glyphs/glyph_font_file.h"
#include "text/file_helpers.h"

bool ReadGlyphFontFile(const char* path, wchar_t (&widePath)[260], uint8_t* sheet, uint32_t size) noexcept {
  size_t i = 0;
  for (; path[i] != '\0'; ++i) {
    if (i + 1 == 260) {
      widePath[0] = L'\0';
      return false;
    }
    widePath[i] = static_cast<unsigned char>(path[i]);
  }
  widePath[i] = L'\0';
  return ReadFileBytes(path, sheet, 0, 0, size, 0) == static_cast<int32_t>(size);
}
