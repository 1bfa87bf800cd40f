#include "scanner/pattern.h"

#include "scanner/anchor_search.h"

namespace SignatureScanner {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One token, [begin, end). False when it is neither a wildcard nor a hex number of 32 bits.
// A value that needs more than 32 bits is refused rather than cut to its last two digits:
// such a token is almost surely missing blanks ("558BEC33D2"), and a wrong hook target is worse
// than none. Leading zeros do not count against the limit.
bool ParseToken(const char* begin, const char* end, uint16_t* element) {
  for (const char* c = begin; c != end; ++c) {
    if (*c == '?' || *c == '*') {
      *element = PatternWildcard;
      return true;
    }
  }
  uint32_t accumulator = 0;
  for (const char* c = begin; c != end; ++c) {
    const int digit = HexDigitValue(*c);
    if (digit < 0 || (accumulator >> 28) != 0) return false;
    accumulator = (accumulator << 4) | static_cast<uint32_t>(digit);
  }
  *element = static_cast<uint16_t>(accumulator & 0xFF);
  return true;
}

bool CanSearch(const Pattern& pattern, const uint8_t* data, int length) {
  return !pattern.empty() && data != nullptr && length >= 0 && static_cast<size_t>(length) >= pattern.size();
}

}  // namespace

bool PatternMatchesAt(const Pattern& pattern, const uint8_t* window) {
  for (size_t j = 0; j < pattern.size(); ++j) {
    if (pattern[j] != PatternWildcard && pattern[j] != window[j]) return false;
  }
  return true;
}

Pattern ParsePattern(const char* text) {
  Pattern pattern;
  if (text == nullptr) return pattern;
  const char* c = text;
  while (*c != '\0') {
    while (IsBlank(*c)) ++c;
    if (*c == '\0') break;
    const char* tokenBegin = c;
    while (*c != '\0' && !IsBlank(*c)) ++c;
    uint16_t element = 0;
    if (!ParseToken(tokenBegin, c, &element)) return Pattern();
    pattern.push_back(element);
  }
  return pattern;
}

std::array<int32_t, 256> BuildShiftTable(const Pattern& pattern) {
  const int32_t n = static_cast<int32_t>(pattern.size());
  std::array<int32_t, 256> shifts;
  shifts.fill(n + 1);
  int32_t wildcardShift = 0;
  for (int32_t i = 0; i < n; ++i) {
    const uint16_t element = pattern[i];
    if (element < 0x100) {
      shifts[element] = n - i;
    } else if (element == PatternWildcard) {
      wildcardShift = n - i;
    }
    // Anything above the wildcard matches no byte and so never limits a shift.
  }
  if (wildcardShift > 0) {
    for (int32_t& shift : shifts) {
      if (shift > wildcardShift) shift = wildcardShift;
    }
  }
  return shifts;
}

bool MatchPatternSunday(const Pattern& pattern, const uint8_t* data, int length,
                        const std::array<int32_t, 256>& shifts, int* offset) {
  if (!CanSearch(pattern, data, length)) return false;
  const size_t n = pattern.size();
  const size_t size = static_cast<size_t>(length);
  size_t pos = 0;
  for (;;) {
    if (PatternMatchesAt(pattern, data + pos)) {
      if (offset != nullptr) *offset = static_cast<int>(pos);
      return true;
    }
    if (pos + n >= size) return false;
    // A table built for another pattern could hold 0 or less and stall or reverse the walk.
    const int32_t shift = shifts[data[pos + n]];
    pos += shift < 1 ? 1 : static_cast<size_t>(shift);
    if (pos > size - n) return false;
  }
}

bool MatchPattern(const Pattern& pattern, const uint8_t* data, int length, const std::array<int32_t, 256>& shifts,
                  int* offset) {
  if (!CanSearch(pattern, data, length)) return false;
  AnchorPair anchors;
  if (ChooseAnchors(pattern, &anchors) && AnchorSearchAvailable()) {
    const int found = AnchorSearch(pattern, anchors, data, length);
    if (found < 0) return false;
    if (offset != nullptr) *offset = found;
    return true;
  }
  return MatchPatternSunday(pattern, data, length, shifts, offset);
}

}  // namespace SignatureScanner
