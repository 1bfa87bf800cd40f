// Touches, in the glyph cache, every character of every translation and source text, so their
// glyphs are cached and queued for the atlas before the game draws text. The cache is
// least-recently-used: with more distinct characters than cells, the ones touched last stay.
//
// The cache ends exactly as if every character had been looked up in turn, but the costly steps
// are taken once per distinct character, not once per character: the code page conversions come
// from a table built once, and the lookups are gathered into a batch that the cache then sees as
// at most two lookups per cell. A dictionary repeats its characters many times over.
#include <windows.h>

#include <memory>
#include <new>
#include <vector>

#include "glyphs/cp936_glyph_codes.h"
#include "glyphs/glyph_lookup_batch.h"
#include "startup/startup.h"

namespace {

// Calls visit(code) with the glyph code of every UTF-16 unit of every translation and remark, in
// table order, translation before remark. Each text is converted whole, with room for its byte
// length plus four units; a text that does not convert into that is passed over. A character
// outside the Basic Multilingual Plane gives two units, each converted on its own. May throw
// std::bad_alloc.
template <typename Visit>
void ForEachGlyphCode(const QXCStringDict& dictionary, const Cp936GlyphCodes& codes, Visit visit) {
  std::vector<wchar_t> units;
  const StringEntry* entries = dictionary.Entries();
  for (uint32_t i = 0; i < dictionary.Count(); ++i) {
    for (const auto& [text, length] : {std::make_pair(entries[i].chi, entries[i].chiLength),
                                       std::make_pair(entries[i].remark, entries[i].remarkLength)}) {
      const size_t room = static_cast<size_t>(length) + 4;
      if (units.size() < room) units.resize(room);
      if (MultiByteToWideChar(CP_UTF8, 0, text, -1, units.data(), static_cast<int>(room)) == 0) continue;
      for (const wchar_t* unit = units.data(); *unit != 0; ++unit) visit(codes.Of(*unit));
    }
  }
}

}  // namespace

void PreloadDictionaryGlyphs(const QXCStringDict& dictionary, FontList& fonts, GlyphCacheLock& lock) {
  GlyphFont* font = fonts.First();
  if (font == nullptr || dictionary.Count() == 0) return;
  std::unique_ptr<Cp936GlyphCodes> codes(new (std::nothrow) Cp936GlyphCodes);
  if (codes == nullptr) return;
  codes->Build();
  // Game threads may already run: the lock is only ever tried, and a busy lock skips the lookup it
  // was tried for.
  try {
    bool empty = false;
    uint32_t freeCells = 0;
    if (GlyphCacheLockTry held{lock}) {
      empty = font->cache.MostRecent() == nullptr;
      freeCells = font->cache.FreeCells();
    }
    if (empty) {
      GlyphLookupBatch batch(freeCells);
      ForEachGlyphCode(dictionary, *codes, [&batch](uint16_t code) { batch.Add(code); });
      for (uint16_t code : batch.Replay()) {
        if (GlyphCacheLockTry held{lock}) LookupGlyph(font, code);
      }
      return;
    }
  } catch (const std::bad_alloc&) {
    // Nothing was looked up yet: the lookups below still can be.
  }
  // A cache that holds glyphs already (or a busy lock, or no memory for the batch): one lookup per
  // character, in turn.
  try {
    ForEachGlyphCode(dictionary, *codes, [&](uint16_t code) {
      if (GlyphCacheLockTry held{lock}) LookupGlyph(font, code);
    });
  } catch (const std::bad_alloc&) {
    // Without memory for the conversion the rest of the pre-load is skipped; the game still runs.
  }
}
