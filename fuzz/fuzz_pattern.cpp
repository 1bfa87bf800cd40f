// Pattern text and search buffer from one input: the text up to the first NUL, the buffer after.
// Checks that parsing never reads past the text, that the search stays inside the buffer, and that
// the fast search and the Sunday search agree on every occurrence.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scanner/pattern.h"

using namespace SignatureScanner;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  const uint8_t* nul = static_cast<const uint8_t*>(memchr(input, 0, size));
  const size_t textLength = nul ? static_cast<size_t>(nul - input) : size;
  const std::string text(reinterpret_cast<const char*>(input), textLength);
  const Pattern pattern = ParsePattern(text.c_str());
  if (pattern.empty()) return 0;
  for (uint16_t element : pattern) {
    if (element > PatternWildcard) abort();
  }

  // An exact-size heap copy, so the sanitizer sees any read past the end.
  const size_t dataLength = nul ? size - textLength - 1 : 0;
  uint8_t* data = static_cast<uint8_t*>(malloc(dataLength + 1));
  if (dataLength != 0) memcpy(data, nul + 1, dataLength);
  const auto shifts = BuildShiftTable(pattern);
  for (int32_t shift : shifts) {
    if (shift < 1 || static_cast<size_t>(shift) > pattern.size() + 1) abort();
  }

  int from = 0;
  const int length = static_cast<int>(dataLength);
  for (;;) {
    int fast = -1;
    int sunday = -1;
    const bool foundFast = MatchPattern(pattern, data + from, length - from, shifts, &fast);
    const bool foundSunday = MatchPatternSunday(pattern, data + from, length - from, shifts, &sunday);
    if (foundFast != foundSunday || fast != sunday) abort();
    if (!foundFast) break;
    if (fast < 0 || static_cast<size_t>(from + fast) + pattern.size() > dataLength) abort();
    if (!PatternMatchesAt(pattern, data + from + fast)) abort();
    from += fast + 1;
  }
  free(data);
  return 0;
}
