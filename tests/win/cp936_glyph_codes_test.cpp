// The code page 936 table against the conversion it stands in for, one unit at a time, over every
// UTF-16 unit, with Wine's real code page.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "glyphs/cp936_glyph_codes.h"
#include "glyphs/glyph_code.h"

namespace {

TEST(Cp936GlyphCodes, EveryUnitAsConvertedOnItsOwn) {
  auto codes = std::make_unique<Cp936GlyphCodes>();
  codes->Build();
  for (uint32_t unit = 0; unit < 0x10000; ++unit) {
    ASSERT_EQ(codes->Of(static_cast<uint16_t>(unit)), Cp936GlyphCode(static_cast<wchar_t>(unit))) << std::hex << unit;
  }
  // What the table is for, spelled out: ASCII, a Chinese character (D6 D0), the euro sign (one byte
  // 0x80), what the code page lacks and unpaired surrogates ('?').
  const struct {
    uint16_t unit;
    uint16_t code;
  } known[] = {{'A', 'A'}, {0, 0}, {0x4E2D, 0xD0D6}, {0x20AC, 0x80}, {0x0E01, '?'}, {0xD800, '?'}, {0xDFFF, '?'}};
  for (const auto& k : known) EXPECT_EQ(codes->Of(k.unit), k.code) << std::hex << k.unit;
}

}  // namespace
