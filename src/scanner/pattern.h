// Byte signatures written as hex text, and the search for them in a buffer.
//
// A signature names a game function by its first machine-code bytes, for example
// "55 8B EC 33 D2 83 EC 30". Tokens containing "?" or "*" match any byte.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace SignatureScanner {

// One element per byte: 0x00-0xFF must match exactly, PatternWildcard matches anything. The
// wildcard sits one above the largest byte so that no real byte can ever equal it.
using Pattern = std::vector<uint16_t>;
constexpr uint16_t PatternWildcard = 0x100;

// Tokens are runs of characters other than blank and tab. A hex token gives its last two digits
// ("18B" is 0x8B); a token whose value needs more than 32 bits, or holding anything other than hex
// digits, "?" or "*", makes the whole text invalid. Invalid, blank or null text: empty pattern.
Pattern ParsePattern(const char* text);

// Sunday quick-search shifts, indexed by the byte just behind the window. With wildcards the
// shifts are capped at the last wildcard's distance from the end, which may match any byte.
std::array<int32_t, 256> BuildShiftTable(const Pattern& pattern);

// Finds the first match at or after data[0] that lies wholly within length bytes and stores its
// offset. An empty pattern, a negative length or a null data pointer never match; offset may be
// null when only the answer is wanted. Results are those of the Sunday search over the shifts
// (a faster search may stand in for it where the processor allows; it finds the same match).
bool MatchPattern(const Pattern& pattern, const uint8_t* data, int length, const std::array<int32_t, 256>& shifts,
                  int* offset);

// Whether the pattern matches the bytes at window, which must hold pattern.size() bytes.
bool PatternMatchesAt(const Pattern& pattern, const uint8_t* window);

// The Sunday search itself, always. MatchPattern's reference, kept callable for comparison.
bool MatchPatternSunday(const Pattern& pattern, const uint8_t* data, int length,
                        const std::array<int32_t, 256>& shifts, int* offset);

}  // namespace SignatureScanner
