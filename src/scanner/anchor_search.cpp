#include "scanner/anchor_search.h"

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
  return static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, _mm_set1_epi8(static_cast<char>(firstByte))),
                                      _mm_cmpeq_epi8(b, _mm_set1_epi8(static_cast<char>(secondByte))))));
}

__attribute__((target("sse2"))) int AnchorSearch(const Pattern& pattern, const AnchorPair& anchors,
                                                 const uint8_t* data, int length) {
  const size_t last = static_cast<size_t>(length) - pattern.size();
  const uint8_t* firstColumn = data + anchors.first;
  const uint8_t* secondColumn = data + anchors.second;
  const uint8_t firstByte = static_cast<uint8_t>(pattern[anchors.first]);
  const uint8_t secondByte = static_cast<uint8_t>(pattern[anchors.second]);

  size_t pos = 0;
  // Thirty-two windows at a time while every load stays inside the buffer: the last load ends at
  // pos + second + 32 <= last + n = length.
  for (; last >= 31 && pos <= last - 31; pos += 32) {
    uint32_t candidates = CandidateMask(firstColumn + pos, secondColumn + pos, firstByte, secondByte) |
                          CandidateMask(firstColumn + pos + 16, secondColumn + pos + 16, firstByte, secondByte) << 16;
    while (candidates != 0) {
      const size_t at = pos + static_cast<size_t>(__builtin_ctz(candidates));
      if (PatternMatchesAt(pattern, data + at)) return static_cast<int>(at);
      candidates &= candidates - 1;
    }
  }
  for (; pos <= last; ++pos) {
    if (firstColumn[pos] == firstByte && secondColumn[pos] == secondByte && PatternMatchesAt(pattern, data + pos)) {
      return static_cast<int>(pos);
    }
  }
  return -1;
}

#else

bool AnchorSearchAvailable() { return false; }

int AnchorSearch(const Pattern&, const AnchorPair&, const uint8_t*, int) { return -1; }

#endif

}  // namespace SignatureScanner
