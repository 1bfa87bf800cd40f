// The glyph pre-load: every character of a 100,000-entry dictionary's translations and remarks into
// a fresh glyph cache of 24 x 24 cells (14,449 cells), two ways:
//   - one by one, as first written: each character converted to code page 936 on its own and looked
//     up in turn under a try of the lock;
//   - batched, as the module does it: each distinct character converted once, the run of lookups
//     gathered into a GlyphLookupBatch, and the cache shown only its replay (under a try of the lock
//     per lookup).
// glibc's iconv stands in for the Windows code page conversion, a std::mutex for the glyph cache
// lock. Two dictionaries: the generated one (translations drawn from all 20,902 CJK ideographs, more
// than the cache holds: cells are evicted all the time) and the same with its characters folded onto
// 3,500 common ones (everything fits).
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fixtures/generators/dictionary_generator.h"
#include "ratio_reporter.h"
#include "glyphs/glyph_cache.h"
#include "glyphs/glyph_lookup_batch.h"
#include "text/string_dict.h"

namespace {

// UTF-8 (well-formed, as the generator writes it) to UTF-16 units, up to the terminator.
void DecodeUtf8(const char* text, std::vector<uint16_t>* units) {
  units->clear();
  for (const auto* c = reinterpret_cast<const unsigned char*>(text); *c != 0;) {
    uint32_t point;
    if (*c < 0x80) point = *c++;
    else if (*c < 0xE0) point = (*c++ & 0x1Fu) << 6, point |= *c++ & 0x3Fu;
    else if (*c < 0xF0) point = (*c++ & 0x0Fu) << 12, point |= (*c++ & 0x3Fu) << 6, point |= *c++ & 0x3Fu;
    else point = (*c++ & 0x07u) << 18, point |= (*c++ & 0x3Fu) << 12, point |= (*c++ & 0x3Fu) << 6, point |= *c++ & 0x3Fu;
    if (point >= 0x10000) {
      units->push_back(static_cast<uint16_t>(0xD800 + ((point - 0x10000) >> 10)));
      point = 0xDC00 + (point & 0x3FF);
    }
    units->push_back(static_cast<uint16_t>(point));
  }
}

// One UTF-16 unit to code page 936, read as a little-endian glyph code; '?' where it has no form.
class Cp936 {
 public:
  Cp936() : convert_(iconv_open("CP936", "UTF-16LE")) {}
  ~Cp936() { iconv_close(convert_); }
  uint16_t Code(uint16_t unit) {
    char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    unsigned char out[4] = {0, 0, 0, 0};
    char* from = in;
    char* to = reinterpret_cast<char*>(out);
    size_t inLeft = 2, outLeft = 4;
    iconv(convert_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(convert_, &from, &inLeft, &to, &outLeft) == static_cast<size_t>(-1)) return '?';
    return static_cast<uint16_t>(out[0] | out[1] << 8);
  }

 private:
  iconv_t convert_;
};

template <typename Visit>
void ForEachText(const QXCStringDict& dictionary, Visit visit) {
  const StringEntry* entries = dictionary.Entries();
  for (uint32_t i = 0; i < dictionary.Count(); ++i) {
    visit(entries[i].chi);
    visit(entries[i].remark);
  }
}

// Folds every three-byte UTF-8 character (the generated ideographs) onto the first `keep` ideographs.
std::string FoldIdeographs(const std::string& text, uint32_t keep) {
  std::string out = text;
  for (size_t i = 0; i + 2 < out.size(); ++i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(out[i + k]); };
    if ((byte(0) & 0xF0) != 0xE0) continue;
    const uint32_t point = (byte(0) & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
    const uint32_t folded = 0x4E00 + (point - 0x4E00) % keep;
    out[i] = static_cast<char>(0xE0 | folded >> 12);
    out[i + 1] = static_cast<char>(0x80 | (folded >> 6 & 0x3F));
    out[i + 2] = static_cast<char>(0x80 | (folded & 0x3F));
    i += 2;
  }
  return out;
}

const QXCStringDict& Dictionary(bool folded) {
  static const auto load = [](bool fold) {
    DictionaryShape shape;
    shape.count = 100000;
    auto* dictionary = new QXCStringDict;
    const std::string text = MakeDictionaryText(shape);
    dictionary->LoadFromTXTStringA((fold ? FoldIdeographs(text, 3500) : text).c_str());
    return dictionary;
  };
  static const QXCStringDict* all = load(false);
  static const QXCStringDict* common = load(true);
  return folded ? *common : *all;
}

// Runs `preload` on a fresh cache per iteration; making the cache is not timed.
template <typename Preload>
void OnFreshCaches(benchmark::State& state, Preload preload) {
  for (auto _ : state) {
    state.PauseTiming();
    auto cache = std::make_unique<GlyphCache>(24, 24);
    state.ResumeTiming();
    preload(*cache);
    benchmark::DoNotOptimize(cache->MostRecent());
  }
}

void TryLookup(std::mutex& lock, GlyphCache& cache, uint16_t code) {
  if (!lock.try_lock()) return;
  cache.Lookup(code);
  lock.unlock();
}

void BM_Preload(benchmark::State& state, bool batched) {
  const QXCStringDict& dictionary = Dictionary(state.range(0) != 0);
  Cp936 cp936;
  std::mutex lock;
  std::vector<uint16_t> units;
  OnFreshCaches(state, [&](GlyphCache& cache) {
    if (!batched) {
      ForEachText(dictionary, [&](const char* text) {
        DecodeUtf8(text, &units);
        for (uint16_t unit : units) TryLookup(lock, cache, cp936.Code(unit));
      });
      return;
    }
    std::vector<uint16_t> codes(65536);
    std::vector<bool> known(65536, false);
    GlyphLookupBatch batch(cache.FreeCells());
    ForEachText(dictionary, [&](const char* text) {
      DecodeUtf8(text, &units);
      for (uint16_t unit : units) {
        if (!known[unit]) codes[unit] = cp936.Code(unit), known[unit] = true;
        batch.Add(codes[unit]);
      }
    });
    for (uint16_t code : batch.Replay()) TryLookup(lock, cache, code);
  });
}
// Argument 0: all ideographs (evicting), 1: folded onto 3,500 (fitting).
BENCHMARK_CAPTURE(BM_Preload, one_by_one, false)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Preload, batched, true)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\none by one / batched (CPU time), 100,000 entries:\n");
  reporter.PrintRatio("BM_Preload/one_by_one/0", "BM_Preload/batched/0");
  reporter.PrintRatio("BM_Preload/one_by_one/1", "BM_Preload/batched/1");
  benchmark::Shutdown();
  return 0;
}
