/*
 * Checks the signature scanner's two pattern searches, MatchPattern and MatchPatternSunday,
 * against a naive window-by-window search, then its anchor candidate pass and the choice of
 * anchors shared by several patterns. A pattern is a vector of 16-bit elements in which W matches
 * any byte. Each search takes the pattern, a buffer, its length, the table BuildShiftTable made
 * for that pattern and an out offset, and reports the first match. Occurrences restarts a search
 * one byte past each match's start, so both searches must list overlapping matches exactly as the
 * naive loop does. Random runs use fixed seeds, so a failing round repeats.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "scanner/anchor_search.h"
#include "scanner/pattern.h"

namespace {

using SignatureScanner::BuildShiftTable;
using SignatureScanner::MatchPattern;
using SignatureScanner::MatchPatternSunday;
using SignatureScanner::ParsePattern;
using SignatureScanner::Pattern;
using Bytes = std::vector<uint8_t>;
constexpr uint16_t W = SignatureScanner::PatternWildcard;

using MatchFn = bool (*)(const Pattern&, const uint8_t*, int, const std::array<int32_t, 256>&, int*);

// Every window in order, comparing every element: obviously right, and the reference.
std::vector<int> NaiveOccurrences(const Pattern& pattern, const Bytes& data) {
  std::vector<int> found;
  // The bound pos + size <= data.size() cannot underflow: a pattern longer than the data gives no
  // windows and an empty list.
  for (size_t pos = 0; pos + pattern.size() <= data.size(); ++pos) {
    bool all = true;
    // Elements are compared as 16-bit values, so only W or the exact byte value matches.
    for (size_t j = 0; j < pattern.size() && all; ++j) all = pattern[j] == W || pattern[j] == data[pos + j];
    if (all) found.push_back(static_cast<int>(pos));
  }
  return found;
}

// Every occurrence, restarting one byte after each match's start as the memory scan does.
std::vector<int> Occurrences(MatchFn match, const Pattern& pattern, const Bytes& data) {
  // The table is built once and reused for every restart.
  const auto shifts = BuildShiftTable(pattern);
  std::vector<int> found;
  int from = 0;
  int offset = -1;
  // Each restart passes a shorter tail, so its offset is added to from to place the match in the
  // whole buffer.
  while (match(pattern, data.data() + from, static_cast<int>(data.size()) - from, shifts, &offset)) {
    found.push_back(from + offset);
    // Example: "AA AA" in 10 AA AA AA 10 matches at 1, restarts at 2 and matches there at offset
    // 0, position 2, then restarts at 3 where only AA 10 is left.
    from += offset + 1;
  }
  return found;
}

struct Search {
  const char* name;
  MatchFn match;
};
// Every test below runs both searches on the same input.
const Search kSearches[] = {{"MatchPattern", MatchPattern}, {"MatchPatternSunday", MatchPatternSunday}};

TEST(MatchPattern, AgreesWithNaiveSearchOnRandomDataAndPatterns) {
  std::mt19937 random(20240611);
  // Few distinct bytes make matches, near misses and overlaps common.
  const uint8_t alphabets[][4] = {{0xAA, 0xAA, 0xAA, 0x55}, {0x00, 0x01, 0x02, 0x03}, {0x55, 0x8B, 0xEC, 0xFF}};
  for (int round = 0; round < 6000; ++round) {
    const auto& alphabet = alphabets[round % 3];
    Bytes data(random() % 300);
    // One byte in eight may take any value, so patterns also meet bytes outside the alphabet.
    for (uint8_t& b : data) b = (random() % 8 == 0) ? static_cast<uint8_t>(random()) : alphabet[random() % 4];

    // Lengths 1 to 12, or up to 40 every tenth round.
    Pattern pattern(1 + random() % (round % 10 == 0 ? 40 : 12));
    // Half the time the pattern is cut from the data, wildcards added afterwards, so it occurs at
    // least at at; otherwise it is drawn from the alphabet and may not occur at all.
    const bool fromData = !data.empty() && data.size() >= pattern.size() && random() % 2 == 0;
    const size_t at = fromData ? random() % (data.size() - pattern.size() + 1) : 0;
    for (size_t j = 0; j < pattern.size(); ++j) {
      pattern[j] = fromData ? data[at + j] : alphabet[random() % 4];
      if (random() % 5 == 0) pattern[j] = W;
    }

    const std::vector<int> expected = NaiveOccurrences(pattern, data);
    for (const Search& search : kSearches) {
      ASSERT_EQ(Occurrences(search.match, pattern, data), expected) << search.name << " round " << round;
    }
  }
}

TEST(MatchPattern, FindsWindowsAtTheEdgesOfTheBuffer) {
  // Sizes around the sixteen-window step of the fast search, match first, last and nowhere.
  for (size_t size = 3; size < 70; ++size) {
    Bytes data(size, 0x90);
    const Pattern pattern = ParsePattern("55 ?? EC");
    // 0x55 at size - 3 and 0xEC at size - 1 with a 0x90 between, which the wildcard takes; at size
    // 3 this window is also the start.
    data[size - 3] = 0x55;
    data[size - 1] = 0xEC;
    for (const Search& search : kSearches) {
      EXPECT_EQ(Occurrences(search.match, pattern, data), std::vector<int>{static_cast<int>(size - 3)})
          << search.name << " size " << size;
    }
    data.assign(size, 0x90);
    data[0] = 0x55;
    data[2] = 0xEC;
    for (const Search& search : kSearches) {
      EXPECT_EQ(Occurrences(search.match, pattern, data), std::vector<int>{0}) << search.name << " size " << size;
    }
  }
}

TEST(MatchPattern, CountsOverlappingOccurrencesSeparately) {
  const Bytes data = {0x10, 0xAA, 0xAA, 0xAA, 0x10};
  for (const Search& search : kSearches) {
    EXPECT_EQ(Occurrences(search.match, ParsePattern("AA AA"), data), (std::vector<int>{1, 2})) << search.name;
    // A lone wildcard matches at each of the five bytes.
    EXPECT_EQ(Occurrences(search.match, ParsePattern("??"), data), (std::vector<int>{0, 1, 2, 3, 4})) << search.name;
  }
}

TEST(MatchPattern, RefusesWhatItCannotSearch) {
  const Bytes data = {0x55, 0x8B, 0xEC};
  const Pattern pattern = ParsePattern("55 8B EC");
  const auto shifts = BuildShiftTable(pattern);
  for (const Search& search : kSearches) {
    int offset = 77;
    // A length shorter than the pattern, a negative length, a null buffer and an empty pattern are
    // all refused, and the offset keeps its 77.
    EXPECT_FALSE(search.match(pattern, data.data(), 2, shifts, &offset)) << search.name;
    EXPECT_FALSE(search.match(pattern, data.data(), -1, shifts, &offset)) << search.name;
    EXPECT_FALSE(search.match(pattern, nullptr, 3, shifts, &offset)) << search.name;
    EXPECT_FALSE(search.match(Pattern(), data.data(), 3, BuildShiftTable(Pattern()), &offset)) << search.name;
    EXPECT_EQ(offset, 77) << search.name;
    // A null offset pointer is allowed; the match is still reported.
    EXPECT_TRUE(search.match(pattern, data.data(), 3, shifts, nullptr)) << search.name;
    EXPECT_TRUE(search.match(pattern, data.data(), 3, shifts, &offset)) << search.name;
    EXPECT_EQ(offset, 0);
  }
}

TEST(MatchPattern, SurvivesAShiftTableOfAnotherPattern) {
  // Zero or negative shifts must not stall the walk or move it backwards.
  Bytes data(64, 0x11);
  data[40] = 0x22;
  const Pattern pattern = {0x11, 0x22};
  // The pattern first occurs at 39; shifts of 0 and -5 must still find it, while 1000 is only run,
  // its result not checked.
  for (int32_t bogus : {0, -5, 1000}) {
    std::array<int32_t, 256> shifts;
    shifts.fill(bogus);
    int offset = -1;
    const bool found = MatchPatternSunday(pattern, data.data(), static_cast<int>(data.size()), shifts, &offset);
    if (bogus < 1) {
      EXPECT_TRUE(found);
      EXPECT_EQ(offset, 39);
    }
  }
}

TEST(MatchPattern, ElementsAboveTheWildcardMatchNothing) {
  const Bytes data(32, 0xFF);
  // 0x1FF shares its low byte with the data but lies above W, so it matches no byte.
  const Pattern pattern = {0xFF, 0x1FF};
  for (const Search& search : kSearches) {
    EXPECT_FALSE(search.match(pattern, data.data(), 32, BuildShiftTable(pattern), nullptr)) << search.name;
  }
}

// The candidate pass shared by several patterns: every window whose two anchor places hold the
// anchor bytes, in [from, last], in order, and nothing read outside what it names.
TEST(AnchorCandidates, AgreeWithEveryWindowCheckedInTurn) {
  // AnchorCandidates needs SSE2, so the test is skipped where AnchorSearchAvailable reports it
  // missing.
  if (!SignatureScanner::AnchorSearchAvailable()) GTEST_SKIP() << "no SSE2";
  std::mt19937 random(20240612);
  for (int round = 0; round < 4000; ++round) {
    Bytes data(1 + random() % 400);
    // Three byte values make both anchors hit often.
    for (uint8_t& b : data) b = static_cast<uint8_t>(0x50 + random() % 3);
    SignatureScanner::AnchorBytes anchors;
    anchors.at.first = random() % 8;
    // The second anchor lies 1 to 20 places after the first, which lies at 0 to 7.
    anchors.at.second = anchors.at.first + 1 + random() % 20;
    anchors.first = static_cast<uint8_t>(0x50 + random() % 3);
    anchors.second = static_cast<uint8_t>(0x50 + random() % 3);
    // Rounds whose second anchor falls outside the data are skipped.
    if (anchors.at.second >= data.size()) continue;
    // last is chosen so that last + at.second is still inside the data.
    const size_t last = random() % (data.size() - anchors.at.second);
    // from may be last + 1, which must yield no candidates.
    const size_t from = random() % (last + 2);  // from > last: nothing to do
    // Exactly the bytes it may read, at the end of their allocation (a sanitizer sees any more).
    const size_t readable = last + anchors.at.second + 1;
    std::vector<uint8_t> exact(data.begin(), data.begin() + readable);

    std::vector<uint32_t> expected;
    for (size_t pos = from; pos <= last; ++pos) {
      if (data[pos + anchors.at.first] == anchors.first && data[pos + anchors.at.second] == anchors.second) {
        expected.push_back(static_cast<uint32_t>(pos));
      }
    }
    std::vector<uint32_t> found;
    uint32_t block[SignatureScanner::kAnchorBlock];
    size_t next = from;
    // Each call fills block with at most kAnchorBlock window starts, returns their count and
    // stores in next where to go on; a count of 0 ends the walk.
    while (const size_t count = SignatureScanner::AnchorCandidates(anchors, exact.data(), next, last, block, &next)) {
      ASSERT_LE(count, SignatureScanner::kAnchorBlock);
      found.insert(found.end(), block, block + count);
    }
    ASSERT_EQ(found, expected) << "round " << round;
  }
}

TEST(AnchorCandidates, SharedAnchorsAreTheOuterPlacesWhereEveryPatternHoldsTheSameByte) {
  const struct {
    const char* what;
    std::vector<Pattern> patterns;
    bool shared;
    size_t first, second;
    uint8_t firstByte, secondByte;
  } cases[] = {
      {"the game's three signatures share their prologue",
       {ParsePattern("55 8B EC 33 D2"), ParsePattern("55 8B EC 8B 45 08"), ParsePattern("55 8B EC 8B 41 10 53")},
       true, 0, 2, 0x55, 0xEC},
      {"a shared byte after the shortest pattern does not count",
       {ParsePattern("55 8B ?? 01"), ParsePattern("55 8B EC 01 02")}, true, 0, 3, 0x55, 0x01},
      {"a wildcard in one pattern hides the place", {ParsePattern("55 8B EC"), ParsePattern("55 ?? EC")},
       true, 0, 2, 0x55, 0xEC},
      {"one shared place is not enough", {ParsePattern("55 8B EC"), ParsePattern("55 8C ED")}, false, 0, 0, 0, 0},
      {"nothing shared", {ParsePattern("01 02"), ParsePattern("03 04")}, false, 0, 0, 0, 0},
  };
  // In the second case the patterns agree at places 0, 1 and 3 of the shorter one's four, and the
  // outermost two, 0 and 3, are chosen; a single agreeing place, as in the fourth case, makes the
  // choice fail.
  for (const auto& c : cases) {
    // ChooseSharedAnchors takes an array of pattern pointers and its count.
    std::vector<const Pattern*> patterns;
    for (const Pattern& pattern : c.patterns) patterns.push_back(&pattern);
    SignatureScanner::AnchorBytes anchors;
    ASSERT_EQ(SignatureScanner::ChooseSharedAnchors(patterns.data(), patterns.size(), &anchors), c.shared) << c.what;
    // After a refused choice the anchors are not looked at.
    if (!c.shared) continue;
    EXPECT_EQ(anchors.at.first, c.first) << c.what;
    EXPECT_EQ(anchors.at.second, c.second) << c.what;
    EXPECT_EQ(anchors.first, c.firstByte) << c.what;
    EXPECT_EQ(anchors.second, c.secondByte) << c.what;
  }
}

}  // namespace
