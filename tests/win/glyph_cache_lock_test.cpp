// GlyphCacheLock and TryLookupGlyph with a real critical section: a busy lock gives nothing at once,
// the owner may take it again, and threads that look up, drain and reset leave a consistent cache.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "glyphs/glyph_cache_lock.h"
#include "glyphs/glyph_font.h"
#include "glyphs/glyph_sheet_builder.h"

namespace {

struct FontDeleter {
  void operator()(GlyphFont* font) const { FreeGlyphFont(font); }
};
using FontPtr = std::unique_ptr<GlyphFont, FontDeleter>;

// Cells of 344 x 1 pixels: 5 x 4096 atlas places, fewer than the sheet's 23,940 codes, so lookups of
// every code evict. The pixels do not matter here.
FontPtr MakeFont() {
  const std::vector<uint8_t> file = BuildGlyphFontFile(344 * 190, 126, [](uint32_t, uint32_t) { return 0u; });
  return FontPtr(CreateGlyphFontFromBytes(file.data(), file.size()));
}

// Holds the lock on a thread of its own until released.
class LockHolder {
 public:
  explicit LockHolder(GlyphCacheLock& lock) : lock_(lock) {
    thread_ = std::thread([this] {
      while (!lock_.TryEnter()) Sleep(0);
      held_ = true;
      while (!release_) Sleep(1);
      lock_.Leave();
    });
    while (!held_) Sleep(1);
  }
  ~LockHolder() {
    release_ = true;
    thread_.join();
  }

 private:
  GlyphCacheLock& lock_;
  std::atomic<bool> held_{false}, release_{false};
  std::thread thread_;
};

TEST(GlyphCacheLock, TryLookupGlyphSkipsWhenBusyAndCopiesCoordinates) {
  FontPtr font = MakeFont();
  ASSERT_NE(font, nullptr);
  GlyphCacheLock lock;
  GlyphCoords coords{};
  EXPECT_FALSE(TryLookupGlyph(lock, nullptr, 'A', &coords));  // no font: nothing to look up in

  ASSERT_TRUE(TryLookupGlyph(lock, font.get(), 'A', &coords));
  EXPECT_EQ(coords.x, 344 * 4);
  EXPECT_EQ(coords.y, 4095);
  EXPECT_FLOAT_EQ(coords.texLeft, 1376.0f / 2048);
  EXPECT_FLOAT_EQ(coords.texBottom, 1.0f);

  {
    LockHolder other(lock);
    EXPECT_FALSE(TryLookupGlyph(lock, font.get(), 'B', &coords));
    EXPECT_FALSE(lock.TryEnter());
  }
  EXPECT_EQ(font->cache.Find(NormaliseGlyphCode('B')), nullptr);  // the busy lookup changed nothing

  // The lock is recursive: its owner looks up as usual.
  ASSERT_TRUE(lock.TryEnter());
  EXPECT_TRUE(TryLookupGlyph(lock, font.get(), 'B', &coords));
  lock.Leave();
  {
    LockHolder other(lock);  // and it was left as often as it was entered
  }
  EXPECT_FALSE(TryLookupGlyph(lock, font.get(), 0x40FF, &coords));  // outside the sheet
}

TEST(GlyphCacheLock, ConcurrentLookupsDrainsAndResetsKeepTheCacheConsistent) {
  FontPtr font = MakeFont();
  ASSERT_NE(font, nullptr);
  GlyphCacheLock lock;

  std::atomic<bool> stop{false};
  std::atomic<int> hits{0}, drained{0}, resets{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      // Keep looking up until the renderer and the reset have both had their turn at least once.
      for (uint32_t n = 0; n < 20000 || ((drained == 0 || resets == 0) && n < 2000000); ++n) {
        const uint32_t at = (n * 7 + t * 5000) % 23940;
        const uint16_t code = GlyphCodeAtSheetCell(at / 190, at % 190);
        GlyphCoords coords;
        if (TryLookupGlyph(lock, font.get(), code, &coords)) ++hits;
      }
    });
  }
  // A renderer: detach the pending list under the lock, write the cells outside it.
  threads.emplace_back([&] {
    while (!stop) {
      PendingGlyph* list = nullptr;
      if (GlyphCacheLockTry held{lock}) list = TakePendingGlyphs(font.get());
      for (PendingGlyph* entry = list; entry != nullptr; entry = entry->next) {
        if (entry->cell != nullptr) font->atlas.WriteCell(font->sheet, *entry->cell);
        ++drained;
      }
      FreePendingGlyphs(list);
      Sleep(0);
    }
  });
  // A device creation now and then, under the lock.
  threads.emplace_back([&] {
    while (!stop) {
      if (GlyphCacheLockTry held{lock}) {
        ResetGlyphCache(font.get());
        ++resets;
      }
      Sleep(5);
    }
  });
  for (int t = 0; t < 3; ++t) threads[t].join();
  stop = true;
  threads[3].join();
  threads[4].join();

  std::string why;
  EXPECT_TRUE(font->cache.CheckInvariants(&why)) << why;
  EXPECT_GT(hits.load(), 0);
  EXPECT_GT(drained.load(), 0);
  EXPECT_GT(resets.load(), 0);
  std::printf("lookups %d, drained %d, resets %d\n", hits.load(), drained.load(), resets.load());
}

}  // namespace
