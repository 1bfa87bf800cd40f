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

// Two exact bytes at two positions of a pattern: what the filter compares.
struct AnchorBytes {
  AnchorPair at;
  uint8_t first = 0;
  uint8_t second = 0;
};

// The anchors of several patterns at once: the first and the last position at which every one
// holds the same exact byte. False when they agree at fewer than two positions: a filter of one
// byte stops too often to be worth sharing (every pattern then searches on its own).
bool ChooseSharedAnchors(const Pattern* const* patterns, size_t count, AnchorBytes* anchors);

// The window offsets in [from, last] whose two anchor positions hold the anchor bytes, ascending,
// a block of windows at a time: stores those of the next block that has any (at most
// kAnchorBlock) into `out` and returns how many; *next is where the following call continues.
// Returns 0 once [from, last] is done. The bytes read are data[from + anchors.at.first] to
// data[last + anchors.at.second]. Only where AnchorSearchAvailable().
constexpr size_t kAnchorBlock = 32;
size_t AnchorCandidates(const AnchorBytes& anchors, const uint8_t* data, size_t from, size_t last, uint32_t* out,
                        size_t* next);

}  // namespace SignatureScanner
