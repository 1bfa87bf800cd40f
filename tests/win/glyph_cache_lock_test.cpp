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
FontPtr InstallFont() {
  const std::vector<uint8_t> file = BuildGlyphFontFile(344 * 190, 126, [](uint32_t, uint32_t) { return 0u; });
  GlyphFont* font = CreateGlyphFontFromBytes(file.data(), file.size());
  if (font != nullptr) {
    font->next = FontList;
    FontList = font;
  }
  return FontPtr(font);
}

// Holds the lock on a thread of its own until released.
class LockHolder {
 public:
  LockHolder() {
    thread_ = std::thread([this] {
      EnterCriticalSection(&GlyphCacheLock);
      held_ = true;
      while (!release_) Sleep(1);
      LeaveCriticalSection(&GlyphCacheLock);
    });
    while (!held_) Sleep(1);
  }
  ~LockHolder() {
    release_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> held_{false}, release_{false};
  std::thread thread_;
};

TEST(GlyphCacheLock, TryLookupGlyphSkipsWhenBusyAndCopiesCoordinates) {
  FontPtr font = InstallFont();
  ASSERT_NE(font, nullptr);
  GlyphCoords coords{};
  // Before the bootstrap created the lock, nothing touches the cache.
  EXPECT_FALSE(TryLookupGlyph(nullptr, 'A', &coords));
  EXPECT_EQ(font->pendingGlyphs, nullptr);

  CreateGlyphCacheLock();
  ASSERT_TRUE(TryLookupGlyph(nullptr, 'A', &coords));
  EXPECT_EQ(coords.x, 344 * 4);
  EXPECT_EQ(coords.y, 4095);
  EXPECT_FLOAT_EQ(coords.texLeft, 1376.0f / 2048);
  EXPECT_FLOAT_EQ(coords.texBottom, 1.0f);

  {
    LockHolder other;
    EXPECT_FALSE(TryLookupGlyph(nullptr, 'B', &coords));
    EXPECT_FALSE(TryEnterGlyphCacheLock());
  }
  EXPECT_EQ(font->cells[NormaliseGlyphCode('B')], nullptr);  // the busy lookup changed nothing

  // The lock is recursive: its owner looks up as usual.
  ASSERT_TRUE(TryEnterGlyphCacheLock());
  EXPECT_TRUE(TryLookupGlyph(nullptr, 'B', &coords));
  LeaveGlyphCacheLock();
  {
    LockHolder other;  // and it was left as often as it was entered
  }
  EXPECT_FALSE(TryLookupGlyph(nullptr, 0x40FF, &coords));  // outside the sheet
}

TEST(GlyphCacheLock, ConcurrentLookupsDrainsAndResetsKeepTheCacheConsistent) {
  FontPtr font = InstallFont();
  ASSERT_NE(font, nullptr);
  CreateGlyphCacheLock();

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
        if (TryLookupGlyph(font.get(), code, &coords)) ++hits;
      }
    });
  }
  // A renderer: detach the pending list under the lock, write the cells outside it.
  threads.emplace_back([&] {
    while (!stop) {
      PendingGlyph* list = nullptr;
      if (GlyphCacheLockTry lock{}) list = TakePendingGlyphs(font.get());
      while (list != nullptr) {
        PendingGlyph* next = list->next;
        if (list->cell != nullptr) {
          WriteGlyphPixels(font.get(), list->cell,
                           font->atlasPixels + (list->cell->y * font->atlasWidth + list->cell->x) * 4,
                           font->atlasWidth * 4, 4);
        }
        delete list;
        list = next;
        ++drained;
      }
      Sleep(0);
    }
  });
  // A device creation now and then, under the lock.
  threads.emplace_back([&] {
    while (!stop) {
      if (GlyphCacheLockTry lock{}) {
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
  EXPECT_TRUE(CheckGlyphCacheInvariants(*font, &why)) << why;
  EXPECT_GT(hits.load(), 0);
  EXPECT_GT(drained.load(), 0);
  EXPECT_GT(resets.load(), 0);
  std::printf("lookups %d, drained %d, resets %d\n", hits.load(), drained.load(), resets.load());
}

}  // namespace
