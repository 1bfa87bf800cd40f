/*
 * Turns a texture file name back into its key by checking the length and the case-insensitive
 * suffix, then reading the eight leading hex digits most significant first.
 */
#include "textures/texture_files.h"

#include <cstring>

namespace {

bool HexDigitValue(char c, uint32_t* value) {
  if (c >= '0' && c <= '9') {
    *value = static_cast<uint32_t>(c - '0');
  } else if (c >= 'A' && c <= 'F') {
    *value = static_cast<uint32_t>(c - 'A' + 10);
  } else if (c >= 'a' && c <= 'f') {
    *value = static_cast<uint32_t>(c - 'a' + 10);
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool KeyOfTextureFileName(const char* name, uint32_t* key) noexcept {
  if (name == nullptr || std::strlen(name) != 13 || lstrcmpiA(name + 8, "h.dds") != 0) return false;
  uint32_t value = 0;
  for (int i = 0; i < 8; ++i) {
    uint32_t digit = 0;
    if (!HexDigitValue(name[i], &digit)) return false;
    // Example: "0000abCDh.dds" yields 0x0000ABCD.
    value = value << 4 | digit;
  }
  *key = value;
  return true;
}
