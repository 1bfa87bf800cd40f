// GlyphCacheLock and TryLookupGlyph with a real critical section: a busy lock gives nothing at once,
// the owner may take it again, threads that look up, drain and reset leave a consistent cache, and
// textures updated from cells collected under the lock and painted outside it catch up.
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
#include "support/atlas_texture_model.h"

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
  const DWORD start = GetTickCount();
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      // Keep looking up until the renderer and the reset have both had their turn at least once
      // (bounded by time, not count: under load their threads may start late).
      for (uint32_t n = 0; n < 20000 || ((drained == 0 || resets == 0) && GetTickCount() - start < 60000); ++n) {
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

// Renderers on threads of their own: each collects the changed places under a try of the lock and
// paints them outside it, while lookups reassign places, the pending list is drained into the CPU
// atlas and the cache is reset. Once the others stop, one more update brings each texture to a
// whole copy of the CPU atlas.
TEST(GlyphCacheLock, TexturesPaintedOutsideTheLockCatchUpWithTheCpuAtlas) {
  // 344 x 1 cells, white with coverage that tells where it came from: 20,479 places for 23,940
  // codes, so lookups of every code evict.
  FontPtr font;
  {
    const std::vector<uint8_t> file = BuildGlyphFontFileFromCells(344, 1, [](uint16_t code, uint32_t i, uint32_t j) {
      return 0x00FFFFFFu | (SelfDescribingGlyphPixel(code, i, j) & 0xFF000000u);
    });
    font.reset(CreateGlyphFontFromBytes(file.data(), file.size()));
  }
  ASSERT_NE(font, nullptr);
  GlyphCacheLock lock;
  using Way = AtlasTextureModel::Way;
  AtlasTextureModel textures[] = {{4, Way::kRuns}, {1, Way::kCells}};

  std::atomic<bool> stop{false};
  std::atomic<int> updates[2] = {{0}, {0}}, behind{0}, resets{0};
  auto enough = [&] { return updates[0] >= 20 && updates[1] >= 20 && resets > 0; };
  std::vector<std::thread> threads;
  const DWORD start = GetTickCount();
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      for (uint32_t n = 0; n < 20000 || (!enough() && GetTickCount() - start < 60000); ++n) {
        const uint32_t at = (n * 7 + t * 5000) % 23940;
        GlyphCoords coords;
        TryLookupGlyph(lock, font.get(), GlyphCodeAtSheetCell(at / 190, at % 190), &coords);
      }
    });
  }
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      AtlasTextureModel& texture = textures[t];
      for (int n = 0; !stop; ++n) {
        if (n % 40 == 39) texture.Recreate();
        const bool updated = texture.Update(*font, [&](GlyphCellUpdates& cells, uint32_t seen) {
          GlyphCacheLockTry held(lock);
          return held && cells.Collect(font->cache, seen);
        });
        if (updated) ++updates[t];
        if (updated && font->cache.Version() != texture.seen) ++behind;  // places changed while it painted
        Sleep(0);
      }
    });
  }
  threads.emplace_back([&] {  // the CPU atlas, filled as today's graphics code fills it
    while (!stop) {
      if (GlyphCacheLockTry held{lock}) DrainPendingGlyphs(font.get());
      Sleep(1);
    }
  });
  threads.emplace_back([&] {  // a device creation now and then
    while (!stop) {
      if (GlyphCacheLockTry held{lock}) {
        ResetGlyphCache(font.get());
        ++resets;
      }
      Sleep(20);
    }
  });
  threads[0].join();
  threads[1].join();
  stop = true;
  for (size_t t = 2; t < threads.size(); ++t) threads[t].join();

  std::string why;
  EXPECT_TRUE(font->cache.CheckInvariants(&why)) << why;
  for (AtlasTextureModel& texture : textures) {
    texture.Update(*font, [&](GlyphCellUpdates& cells, uint32_t seen) { return cells.Collect(font->cache, seen); });
    EXPECT_TRUE(texture.HoldsWholeCopyOfCpuAtlas(*font)) << texture.bytesPerPixel << " bytes per pixel";
  }
  EXPECT_TRUE(enough());
  std::printf("updates %d and %d (%d found the cache moved on while painting), resets %d\n", updates[0].load(),
              updates[1].load(), behind.load(), resets.load());
}

}  // namespace
