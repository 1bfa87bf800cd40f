// Code page 936 (GBK) double-byte characters: which byte pairs are one. The glyph sheet, the glyph
// handlers and the dictionary's piecewise translation all follow this one rule.
#pragma once
#include <cstdint>

constexpr bool IsGbkLeadByte(uint32_t byte) { return byte >= 0x81 && byte <= 0xFE; }

// 0x40-0xFE without 0x7F: the trail byte never collides with DEL.
constexpr bool IsGbkTrailByte(uint32_t byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }

constexpr bool IsGbkDoubleByte(uint32_t lead, uint32_t trail) { return IsGbkLeadByte(lead) && IsGbkTrailByte(trail); }
