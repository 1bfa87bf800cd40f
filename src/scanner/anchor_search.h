// A faster stand-in for the Sunday search: test two fixed bytes of the pattern at sixteen window
// positions at once with SSE2, and compare the whole pattern only where both agree.
//
// It returns the first match like the Sunday search does, so callers see identical results.
// Machine code is full of the bytes that start every signature (55 8B EC), so a single-byte
// filter would stop too often; two bytes far apart rarely agree by chance.
#pragma once
#include <cstddef>
#include <cstdint>

#include "scanner/pattern.h"

namespace SignatureScanner {

// Positions in the pattern of the two exact bytes the filter tests (they may coincide).
struct AnchorPair {
  size_t first = 0;
  size_t second = 0;
};

// False when the pattern holds no exact byte (only wildcards): nothing to filter on.
bool ChooseAnchors(const Pattern& pattern, AnchorPair* anchors);

// Whether this processor and build can run AnchorSearch.
bool AnchorSearchAvailable();

// The offset of the first match in data[0, length), or -1. Needs pattern.size() <= length.
int AnchorSearch(const Pattern& pattern, const AnchorPair& anchors, const uint8_t* data, int length);

}  // namespace SignatureScanner
