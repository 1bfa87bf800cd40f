// The dictionary's key order and its binary search, shared by the tools' dictionary (QXCStringDict)
// and the module's compact table (TranslationTable), so that both find the same entry for every key
// on every file, sorted or not.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// A key as (text, length) with no NUL inside.
struct KeyView {
  const char* text;
  size_t length;
};

// CompareKey for a key view against a NUL-terminated text: 1 equal, 2 key smaller, 3 key greater
// (unsigned bytes, a proper prefix before the longer text).
inline int CompareKeyView(KeyView key, const char* text) {
  const int order = std::strncmp(key.text, text, key.length);
  if (order < 0) return 2;
  if (order > 0) return 3;
  return text[key.length] == '\0' ? 1 : 2;
}

// The probe order of the module's binary search (lo = 0, hi = count - 1, mid rounded down). It is
// kept exactly, because on an unsorted or duplicated table the probes decide which entry is found
// and which keys are missed, and the tools must predict that. order(index) answers 1 (match), 2 (key
// smaller) or 3 (key greater). Returns the matching index or the insertion position.
template <typename Order>
int32_t BinarySearch(uint32_t count, Order order, bool* found) {
  *found = false;
  int64_t low = 0;
  int64_t high = static_cast<int64_t>(count) - 1;
  while (low <= high) {
    const int64_t mid = (low + high) / 2;
    const int result = order(static_cast<uint32_t>(mid));
    if (result == 1) {
      *found = true;
      return static_cast<int32_t>(mid);
    }
    if (result == 2) {
      high = mid - 1;
    } else {
      low = mid + 1;
    }
  }
  return static_cast<int32_t>(low);
}

// The key of a game string number: "ID=", eight upper-case hexadecimal digits, "h".
constexpr size_t kStringNumberKeyLength = 12;

inline void FormatStringNumberKey(uint32_t number, char key[kStringNumberKeyLength]) {
  static const char kHexDigits[] = "0123456789ABCDEF";
  key[0] = 'I';
  key[1] = 'D';
  key[2] = '=';
  for (int i = 0; i < 8; ++i) key[3 + i] = kHexDigits[(number >> (28 - 4 * i)) & 0xF];
  key[11] = 'h';
}

// True when `text` (NUL-terminated) is exactly such a key; its number goes to *number. Between two
// such keys the number order is the key order: the digits 0-9 sort before A-F, and the keys are of
// one length.
inline bool ParseStringNumberKey(const char* text, uint32_t* number) {
  if (std::strncmp(text, "ID=", 3) != 0) return false;
  uint32_t value = 0;
  for (int i = 3; i < 11; ++i) {
    const char c = text[i];
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return false;  // a NUL ends the text here too
    }
    value = value << 4 | digit;
  }
  if (text[11] != 'h' || text[12] != '\0') return false;
  *number = value;
  return true;
}
