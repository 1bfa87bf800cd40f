// Pieces shared by the dictionary's loader, lookups and editor; not part of its interface.
#pragma once
#include <cstddef>
#include <cstring>

// The constant empty text of blank entries and idle cursors. Never written, never rebased.
extern const char kDictEmptyText[];

// First occurrence of needle in [from, end), or null. memchr on the needle's first byte that is
// not CR or LF: the keywords all begin "qadmo_res_", far rarer in texts than line ends.
inline const char* FindBytes(const char* from, const char* end, const char* needle, size_t length) {
  size_t anchor = 0;
  while (anchor + 1 < length && (needle[anchor] == '\r' || needle[anchor] == '\n')) ++anchor;
  const char* first = from + anchor;  // earliest place the anchor byte can be
  while (end - first >= static_cast<ptrdiff_t>(length - anchor)) {
    const void* hit = std::memchr(first, static_cast<unsigned char>(needle[anchor]),
                                  static_cast<size_t>(end - first) - (length - anchor) + 1);
    if (hit == nullptr) return nullptr;
    const char* candidate = static_cast<const char*>(hit) - anchor;
    if (std::memcmp(candidate, needle, length) == 0) return candidate;
    first = static_cast<const char*>(hit) + 1;
  }
  return nullptr;
}
