// QXCStringDict lookups: key normalisation, key order and the binary searches over the ENG texts.
#include <cstring>

#include "base/code_page_936.h"
#include "text/dictionary_search.h"
#include "text/string_dict.h"
#include "text/string_dict_internal.h"

namespace {

// The key as the lookups see it: leading and trailing blanks (0x20 only) removed. Works on a
// view rather than a trimmed copy, so a lookup allocates nothing.
KeyView TrimmedView(const char* key) {
  size_t length = std::strlen(key);
  while (length > 0 && key[length - 1] == ' ') --length;
  while (length > 0 && *key == ' ') {
    ++key;
    --length;
  }
  return {key, length};
}

// The code of an ENG text: its first four bytes, little-endian. Bytes past the text's length
// count as zero, so a short text never makes the search read beyond it.
uint32_t LeadingCode(const StringEntry& entry) {
  uint32_t code = 0;
  const uint32_t available = entry.engLength < 4 ? entry.engLength : 4;
  for (uint32_t i = 0; i < available; ++i) {
    code |= static_cast<uint32_t>(static_cast<unsigned char>(entry.eng[i])) << (8 * i);
  }
  return code;
}

}  // namespace

char* TrimSpaces(char* text, int mode, uint32_t* length) {
  if (text == nullptr) return nullptr;
  if (mode != 0 && mode != 1) return nullptr;
  size_t size = std::strlen(text);
  while (size >= 1 && text[size - 1] == ' ') text[--size] = '\0';
  if (size == 0) {
    if (length != nullptr) *length = 0;
    return text;
  }
  char* first = text;
  while (*first == ' ' && size > 0) {
    ++first;
    --size;
  }
  if (mode == 1) {
    std::memmove(text, first, size + 1);
    first = text;
  }
  if (length != nullptr) *length = static_cast<uint32_t>(size);
  return first;
}

int CompareKey(const char* key, const char* text) {
  const int order = std::strcmp(key, text);
  return order == 0 ? 1 : (order < 0 ? 2 : 3);
}

int32_t QXCStringDict::SearchIndex(const char* key, size_t keyLength, bool* found) const {
  const StringEntry* const entries = entries_;
  if (keyIndex_ != nullptr && keyLength < sizeof(KeySlot::bytes)) {
    KeySlot query;
    std::memset(query.bytes, 0, sizeof query.bytes);
    std::memcpy(query.bytes, key, keyLength);
    const KeySlot* const index = keyIndex_;
    return BinarySearch(
        count_,
        [&](uint32_t i) {
          const KeySlot& slot = index[i];
          if (slot.bytes[15] == 1) return CompareKeyView({key, keyLength}, entries[i].eng);
          // Zero padding orders like the terminator: a prefix still sorts first.
          const int order = std::memcmp(query.bytes, slot.bytes, sizeof query.bytes);
          return order == 0 ? 1 : (order < 0 ? 2 : 3);
        },
        found);
  }
  return BinarySearch(
      count_, [&](uint32_t i) { return CompareKeyView({key, keyLength}, entries[i].eng); }, found);
}

const StringEntry* QXCStringDict::FindEntryA(const char* key) const {
  if (key == nullptr || entries_ == nullptr) return nullptr;
  const KeyView view = TrimmedView(key);
  bool found = false;
  const int32_t index = SearchIndex(view.text, view.length, &found);
  return found ? &entries_[index] : nullptr;
}

const StringEntry* QXCStringDict::FindStringNumber(uint32_t number) const {
  if (entries_ == nullptr) return nullptr;
  // No blanks in the key, so FindEntryA's trimming would change nothing.
  char key[kStringNumberKeyLength];
  FormatStringNumberKey(number, key);
  bool found = false;
  const int32_t index = SearchIndex(key, sizeof key, &found);
  return found ? &entries_[index] : nullptr;
}

int32_t QXCStringDict::FindIndexA(const char* key) const {
  if (key == nullptr || entries_ == nullptr) return -1;
  const KeyView view = TrimmedView(key);
  bool found = false;
  return SearchIndex(view.text, view.length, &found);
}

const StringEntry* QXCStringDict::FindEntryByCode(uint32_t code) const {
  if (entries_ == nullptr) return nullptr;
  bool sawNullText = false;
  bool found = false;
  const int32_t index = BinarySearch(
      count_,
      [&](uint32_t i) {
        const StringEntry& entry = entries_[i];
        if (entry.eng == nullptr) {
          sawNullText = true;
          return 1;  // ends the search; reported as a miss below
        }
        const uint32_t value = LeadingCode(entry);
        return code == value ? 1 : (code > value ? 3 : 2);
      },
      &found);
  return found && !sawNullText ? &entries_[index] : nullptr;
}

// Translates an ENG text arriving in consecutive pieces: each piece gets a stretch of the CHI
// text of about its own byte length, never splitting a double-byte character; the piece that
// completes the ENG text gets the rest. Any result 0 leaves the cursors idle.
int QXCStringDict::TranslateNextA(const char* piece, char* output, uint32_t outputSize) {
  if (piece == nullptr || output == nullptr || outputSize == 0) return 0;
  const KeyView view = TrimmedView(piece);
  const size_t n = view.length;

  auto idle = [this]() {
    engCursor_ = chiCursor_ = kDictEmptyText;
    return 0;
  };

  if (*engCursor_ == '\0') {
    if (entries_ == nullptr) return idle();
    bool found = false;
    const int32_t position = SearchIndex(view.text, n, &found);
    if (found) return idle();  // a whole text is FindEntryA's job
    if (static_cast<uint32_t>(position) >= count_) return idle();
    const StringEntry& entry = entries_[position];
    if (std::strncmp(entry.eng, view.text, n) != 0) return idle();
    engCursor_ = entry.eng;
    chiCursor_ = entry.chi;
  } else {
    if (std::strncmp(engCursor_, view.text, n) != 0) return idle();
    if (engCursor_[n] == '\0') {  // the last piece takes the rest of the translation
      const size_t rest = std::strlen(chiCursor_);
      if (rest >= outputSize) return idle();
      std::memcpy(output, chiCursor_, rest + 1);
      idle();
      return 2;
    }
  }

  size_t stretch = 0;
  while (stretch < n) {
    const unsigned char c = static_cast<unsigned char>(chiCursor_[stretch]);
    if (IsGbkDoubleByte(c, static_cast<unsigned char>(chiCursor_[stretch + 1]))) {
      stretch += 2;
    } else if (c == '\0') {
      break;
    } else {
      stretch += 1;
    }
  }
  if (stretch >= outputSize) return idle();
  std::memcpy(output, chiCursor_, stretch);
  output[stretch] = '\0';
  engCursor_ += n;
  while (*engCursor_ == ' ') ++engCursor_;
  chiCursor_ += stretch;
  return 1;
}
