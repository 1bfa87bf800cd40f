// The glyph pre-load with Wine's real code page conversions: the cache must end exactly as looking
// every character of every translation and remark up in turn leaves it, on a dictionary whose
// characters repeat many times and outnumber the cache's cells, with texts that exercise the
// conversions (characters code page 936 lacks, surrogate pairs, broken UTF-8, empty texts).
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <vector>

#include "fixtures/generators/dictionary_generator.h"
#include "glyphs/glyph_cache_lock.h"
#include "glyphs/glyph_font.h"
#include "glyphs/glyph_sheet_builder.h"
#include "startup/startup.h"
#include "support/glyph_cache_state.h"
#include "support/preload_one_by_one.h"

namespace {

struct FontDeleter {
  void operator()(GlyphFont* font) const { FreeGlyphFont(font); }
};

// 24 x 24 glyphs: 14,449 cells, fewer than the distinct characters of the dictionaries below.
std::unique_ptr<GlyphFont, FontDeleter> LoadFont24() {
  const std::vector<uint8_t> file = BuildGlyphFontFileFromCells(24, 24, SelfDescribingGlyphPixel);
  return std::unique_ptr<GlyphFont, FontDeleter>(CreateGlyphFontFromBytes(file.data(), file.size()));
}

std::vector<DictTextEntry> TrickyEntries() {
  return {
      {DictKey(0x900001), "\xE0\xB8\x81 A \xE4\xB8\xAD", "Thai ko kai, then Chinese"},  // U+0E01 has no GBK form
      {DictKey(0x900002), "\xF0\x9F\x98\x80\xE4\xB8\xAD", ""},  // U+1F600: two units, each '?'
      {DictKey(0x900003), "\xFF\xFE broken \xE4\xB8", "\xC0\xAF overlong"},
      {DictKey(0x900004), "", ""},
      {DictKey(0x900005), "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD", "..........."},
  };
}

GlyphCacheState PreloadedState(const QXCStringDict& dictionary, GlyphFont* font, GlyphCacheLock& lock,
                               bool oneByOne) {
  ResetGlyphCache(font);
  if (oneByOne) {
    PreloadGlyphsOneByOne(dictionary, font, lock);
  } else {
    FontList fonts;
    fonts.Add(font);
    PreloadDictionaryGlyphs(dictionary, fonts, lock);
  }
  std::string why;
  EXPECT_TRUE(font->cache.CheckInvariants(&why)) << why;
  return StateOfGlyphCache(font->cache);
}

TEST(PreloadGlyphs, EndsAsLookingEveryCharacterUpInTurn) {
  auto font = LoadFont24();
  ASSERT_NE(font, nullptr);
  GlyphCacheLock lock;
  struct Case {
    const char* what;
    uint32_t count;
    uint32_t maxChars;
  };
  // 400 entries: every character fits (no eviction). 3,000: about 16,000 distinct characters for
  // 14,449 cells, so cells are taken back and handed on again and again.
  for (const Case& c : {Case{"fits", 400, 20}, Case{"evicts", 3000, 24}}) {
    DictionaryShape shape;
    shape.count = c.count;
    shape.maxChars = c.maxChars;
    std::vector<DictTextEntry> entries = MakeDictionaryEntries(shape);
    for (const DictTextEntry& tricky : TrickyEntries()) entries.insert(entries.begin() + entries.size() / 2, tricky);
    QXCStringDict dictionary;
    ASSERT_EQ(dictionary.LoadFromTXTStringA(DictFileText(entries).c_str()), entries.size());

    const GlyphCacheState reference = PreloadedState(dictionary, font.get(), lock, true);
    const GlyphCacheState ours = PreloadedState(dictionary, font.get(), lock, false);
    EXPECT_EQ(ours.live, reference.live) << c.what;
    EXPECT_EQ(ours.pending, reference.pending) << c.what;
    EXPECT_EQ(ours.freeCells, reference.freeCells) << c.what;
    EXPECT_EQ(c.count == 400, reference.freeCells > 0) << c.what << ": the case does not test what it says";
  }
}

// A cache that already holds glyphs is looked up one character at a time, with the same result.
TEST(PreloadGlyphs, ACacheInUseEndsAsLookingEveryCharacterUpInTurn) {
  auto font = LoadFont24();
  ASSERT_NE(font, nullptr);
  GlyphCacheLock lock;
  QXCStringDict dictionary;
  ASSERT_GT(dictionary.LoadFromTXTStringA(DictFileText(TrickyEntries()).c_str()), 0u);
  GlyphCacheState states[2];
  for (bool oneByOne : {true, false}) {
    ResetGlyphCache(font.get());
    LookupGlyph(font.get(), 0xB0A1);
    LookupGlyph(font.get(), 'Z');
    FontList fonts;
    fonts.Add(font.get());
    if (oneByOne) PreloadGlyphsOneByOne(dictionary, font.get(), lock);
    else PreloadDictionaryGlyphs(dictionary, fonts, lock);
    states[oneByOne] = StateOfGlyphCache(font->cache);
  }
  EXPECT_EQ(states[0], states[1]);
}

}  // namespace
