#include <gtest/gtest.h>

#include "scanner/pattern.h"

namespace {

using SignatureScanner::BuildShiftTable;
using SignatureScanner::ParsePattern;
using SignatureScanner::Pattern;
constexpr uint16_t W = SignatureScanner::PatternWildcard;

struct ParseCase {
  const char* text;
  Pattern expected;
};

TEST(ParsePattern, ReadsTokensAsTheirLastTwoHexDigits) {
  const ParseCase cases[] = {
      {"55 8B EC", {0x55, 0x8B, 0xEC}},
      {"55 8b ec", {0x55, 0x8B, 0xEC}},
      {"55  8B\tEC ", {0x55, 0x8B, 0xEC}},
      {" \t55 8B EC\t\t", {0x55, 0x8B, 0xEC}},
      {"8B 8b 08B 18B", {0x8B, 0x8B, 0x8B, 0x8B}},
      {"5 0 00 F", {0x05, 0x00, 0x00, 0x0F}},
      {"FFFFFFFF", {0xFF}},
      {"123456AB", {0xAB}},
      // Leading zeros are not digits of the value: this still fits 32 bits.
      {"000000000000C3", {0xC3}},
      {"55 ?? EC", {0x55, W, 0xEC}},
      {"55 ? EC", {0x55, W, 0xEC}},
      {"55 * EC", {0x55, W, 0xEC}},
      {"55 X? EC", {0x55, W, 0xEC}},
      // A wildcard character anywhere makes the token a wildcard, whatever else it holds.
      {"G? 8?? *Z", {W, W, W}},
      {"AA", {0xAA}},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(ParsePattern(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(ParsePattern, RefusesTheWholeTextForOneBadToken) {
  const char* cases[] = {
      "GG", "55 GG EC", "55 8B EC 0x8B", "55,8B", "55\n8B", "55\r", "-1", "55 8B EC g",
      // Values that need more than 32 bits: a run of bytes missing its blanks, not one byte.
      "123456789", "558BEC33D2", "55 1FFFFFFFF",
      // Blanks only, or nothing.
      "", " ", "\t \t"};
  for (const char* text : cases) {
    EXPECT_TRUE(ParsePattern(text).empty()) << '"' << text << '"';
  }
  EXPECT_TRUE(ParsePattern(nullptr).empty());
}

TEST(ParsePattern, ReadsTheGameSignatures) {
  EXPECT_EQ(ParsePattern("55 8B EC 33 D2 83 EC 30 39 51 04 75 08 32 C0 8B"),
            (Pattern{0x55, 0x8B, 0xEC, 0x33, 0xD2, 0x83, 0xEC, 0x30, 0x39, 0x51, 0x04, 0x75, 0x08, 0x32, 0xC0, 0x8B}));
  EXPECT_EQ(ParsePattern("55 8B EC 8B 45 08 85 C0 75 09 B8 FF FF 00 00 5D").size(), 16u);
  EXPECT_EQ(ParsePattern("55 8B EC 8B 41 10 53 56 57 33 FF 85 C0 75 04 33").size(), 16u);
}

TEST(BuildShiftTable, LastPositionOfEachByteCounts) {
  // n = 4: absent bytes shift n + 1; a byte shifts n - (its last index).
  const auto shifts = BuildShiftTable({0x55, 0x8B, 0x55, 0xEC});
  EXPECT_EQ(shifts[0x00], 5);
  EXPECT_EQ(shifts[0xFF], 5);
  EXPECT_EQ(shifts[0x55], 2);
  EXPECT_EQ(shifts[0x8B], 3);
  EXPECT_EQ(shifts[0xEC], 1);
}

TEST(BuildShiftTable, LastWildcardCapsEveryShift) {
  // Wildcards at 1 and 3 of 5: the last gives w = 2.
  const auto shifts = BuildShiftTable({0x55, W, 0xAA, W, 0xBB});
  EXPECT_EQ(shifts[0x00], 2);
  EXPECT_EQ(shifts[0x55], 2);
  EXPECT_EQ(shifts[0xAA], 2);
  EXPECT_EQ(shifts[0xBB], 1);

  const auto leading = BuildShiftTable({W, 0x11, 0x22});
  EXPECT_EQ(leading[0x00], 3);
  EXPECT_EQ(leading[0x11], 2);
  EXPECT_EQ(leading[0x22], 1);
}

TEST(BuildShiftTable, ElementsAboveTheWildcardAreIgnoredNotIndexed) {
  // Not produced by ParsePattern, but a hand-made pattern must not write outside the table.
  const auto shifts = BuildShiftTable({0x1FF, 0xAA, 0xFFFF});
  EXPECT_EQ(shifts[0x00], 4);
  EXPECT_EQ(shifts[0xAA], 2);
  EXPECT_EQ(shifts[0xFF], 4);
}

}  // namespace
