/*
 * Filters pattern windows with SSE2 before any full comparison. Two exact pattern bytes are tested
 * at thirty-two windows per step, and only windows where both agree reach PatternMatchesAt.
 * ChooseAnchors and ChooseSharedAnchors pick those bytes, AnchorCandidates yields survivors in
 * ascending blocks, and AnchorSearch verifies them in that order. Off x86, every entry point
 * reports nothing.
 */
#include "scanner/anchor_search.h"

#include <algorithm>

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#define QX_HAVE_SSE2_SEARCH 1
#else
#define QX_HAVE_SSE2_SEARCH 0
#endif

namespace SignatureScanner {

bool ChooseAnchors(const Pattern& pattern, AnchorPair* anchors) {
  bool found = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] >= 0x100) continue;
    if (!found) anchors->first = i;
    anchors->second = i;
    found = true;
  }
  return found;
}

bool ChooseSharedAnchors(const Pattern* const* patterns, size_t count, AnchorBytes* anchors) {
  if (count == 0) return false;
  size_t shortest = patterns[0]->size();
  for (size_t p = 1; p < count; ++p) shortest = std::min(shortest, patterns[p]->size());
  bool found = false;
  for (size_t i = 0; i < shortest; ++i) {
    const uint16_t element = (*patterns[0])[i];
    // An exact byte of the first pattern that every other pattern repeats at the same offset;
    // offsets past the shortest pattern are never considered.
    bool shared = element < 0x100;
    for (size_t p = 1; p < count && shared; ++p) shared = (*patterns[p])[i] == element;
    if (!shared) continue;
    if (!found) {
      anchors->at.first = i;
      anchors->first = static_cast<uint8_t>(element);
    }
    anchors->at.second = i;
    anchors->second = static_cast<uint8_t>(element);
    found = true;
  }
  return found && anchors->at.first != anchors->at.second;
}

#if QX_HAVE_SSE2_SEARCH

bool AnchorSearchAvailable() {
#if defined(__SSE2__)
  return true;
#else
  // The 32-bit build does not assume SSE2; the game may in theory run on a processor without it.
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2");
#endif
}

// Bit k set: the window at k has firstByte at firstColumn[k] and secondByte at secondColumn[k].
__attribute__((target("sse2"))) static inline uint32_t CandidateMask(const uint8_t* firstColumn, const uint8_t* secondColumn,
                                                                     uint8_t firstByte, uint8_t secondByte) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(firstColumn));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(secondColumn));
  // Each lane compares to 0xFF or 0, and movemask packs the lanes' top bits into bits 0 to 15.
  return static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, _mm_set1_epi8(static_cast<char>(firstByte))),
                                      _mm_cmpeq_epi8(b, _mm_set1_epi8(static_cast<char>(secondByte))))));
}

__attribute__((target("sse2"))) size_t AnchorCandidates(const AnchorBytes& anchors, const uint8_t* data, size_t from,
                                                         size_t last, uint32_t* out, size_t* next) {
  const uint8_t* firstColumn = data + anchors.at.first;
  const uint8_t* secondColumn = data + anchors.at.second;
  size_t pos = from;
  // Thirty-two windows at a time while every load stays inside what may be read: the last load
  // ends at pos + second + 32 <= last + second + 1.
  for (; last >= 31 && pos <= last - 31; pos += 32) {
    // The second mask covers windows pos+16 to pos+31 and is shifted into the high half, so bit k
    // stands for window pos+k.
    uint32_t candidates =
        CandidateMask(firstColumn + pos, secondColumn + pos, anchors.first, anchors.second) |
        CandidateMask(firstColumn + pos + 16, secondColumn + pos + 16, anchors.first, anchors.second) << 16;
    if (candidates == 0) continue;
    size_t count = 0;
    while (candidates != 0) {
      // ctz takes the lowest set bit first, so offsets come out ascending, and clearing that bit
      // moves to the next: mask 0b1010 at pos 64 gives 65, then 67.
      out[count++] = static_cast<uint32_t>(pos + static_cast<size_t>(__builtin_ctz(candidates)));
      candidates &= candidates - 1;
    }
    *next = pos + 32;
    return count;
  }
  // Fewer than thirty-two windows remain: test them one at a time and return each hit alone.
  for (; pos <= last; ++pos) {
    if (firstColumn[pos] == anchors.first && secondColumn[pos] == anchors.second) {
      out[0] = static_cast<uint32_t>(pos);
      *next = pos + 1;
      return 1;
    }
  }
  *next = pos;
  return 0;
}

int AnchorSearch(const Pattern& pattern, const AnchorPair& anchors, const uint8_t* data, int length) {
  const AnchorBytes bytes{anchors, static_cast<uint8_t>(pattern[anchors.first]),
                          static_cast<uint8_t>(pattern[anchors.second])};
  // Relies on pattern.size() <= length, so windows 0 to last fit wholly in the data.
  const size_t last = static_cast<size_t>(length) - pattern.size();
  uint32_t candidates[kAnchorBlock];
  size_t from = 0;
  // from advances through the out parameter; a count of 0 ends the loop once every window was
  // tried.
  while (const size_t count = AnchorCandidates(bytes, data, from, last, candidates, &from)) {
    for (size_t i = 0; i < count; ++i) {
      // Candidates arrive ascending, so the first verified one is the lowest match.
      if (PatternMatchesAt(pattern, data + candidates[i])) return static_cast<int>(candidates[i]);
    }
  }
  return -1;
}

#else

bool AnchorSearchAvailable() { return false; }

int AnchorSearch(const Pattern&, const AnchorPair&, const uint8_t*, int) { return -1; }

// Reports the range as done at once, so a caller's loop ends without reading data.
size_t AnchorCandidates(const AnchorBytes&, const uint8_t*, size_t from, size_t, uint32_t*, size_t* next) {
  *next = from;
  return 0;
}

#endif

}  // namespace SignatureScanner
