// Dictionary load speed (MB/s) and FindEntryA against std::map::find over the same keys.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/dict_text.h"
#include "text/file_helpers.h"
#include "text/string_dict.h"

namespace {

constexpr unsigned kEntries = 100000;

// A 100,000-entry dictionary in the saved layout: keys "ID=%08Xh" for every third number (so
// absent keys fall between present ones), Chinese UTF-8 texts of varying length.
const std::string& DictionaryText() {
  // The seed is fixed, so the text is the same in every run. Each translation has 2 to 9 words.
  static const std::string text = [] {
    static const char* const kWords[] = {"你好", "世界", "任务", "完成", "刺客", "城市", "屋顶", "信条", "记忆", "同步"};
    std::mt19937 random(42);
    std::vector<DictTextEntry> entries;
    entries.reserve(kEntries);
    for (unsigned i = 0; i < kEntries; ++i) {
      std::string chi, remark;
      const unsigned words = 2 + random() % 8;
      for (unsigned w = 0; w < words; ++w) chi += kWords[random() % 10];
      remark = "Source text number " + std::to_string(i);
      // Keys go up to DictKey(299,997). Every number in between that is not a multiple of three is
      // absent.
      entries.push_back({DictKey(i * 3), chi, remark});
    }
    return DictFileText(entries);
  }();
  return text;
}

const std::string& DictionaryFile() {
  static const std::string path = [] {
    // Any old file is removed first, so a stale one from an earlier run is never measured. The
    // path is written once per process.
    const std::string p = "/tmp/qxbench-dict.d12";
    std::remove(p.c_str());
    WriteFileBytes(p.c_str(), DictionaryText().data(), 0, 0, static_cast<uint32_t>(DictionaryText().size()), 0,
                   kCreateAlways);
    return p;
  }();
  return path;
}

void BM_LoadFromTXTFileA(benchmark::State& state) {
  const std::string& path = DictionaryFile();
  for (auto _ : state) {
    // A fresh dictionary each iteration means every iteration times the whole file load.
    QXCStringDict dict;
    benchmark::DoNotOptimize(dict.LoadFromTXTFileA(path.c_str()));
  }
  // Bytes processed per iteration gives the MB/s figure.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(DictionaryText().size()));
  state.counters["MB"] = static_cast<double>(DictionaryText().size()) / 1e6;
}
BENCHMARK(BM_LoadFromTXTFileA)->Unit(benchmark::kMillisecond);

void BM_LoadFromTXTStringA(benchmark::State& state) {
  const std::string& text = DictionaryText();
  for (auto _ : state) {
    QXCStringDict dict;
    benchmark::DoNotOptimize(dict.LoadFromTXTStringA(text.c_str()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadFromTXTStringA)->Unit(benchmark::kMillisecond);

// Random keys, half present (multiples of three) and half absent.
std::vector<std::string> LookupKeys() {
  std::mt19937 random(7);
  std::vector<std::string> keys;
  for (int i = 0; i < 4096; ++i) {
    const unsigned n = random() % kEntries;
    // Even i picks a present key n*3 and odd i picks the absent n*3+1. For example, n = 5 gives 15
    // (present) and 16 (absent).
    keys.push_back(DictKey(i % 2 == 0 ? n * 3 : n * 3 + 1));
  }
  return keys;
}

void BM_FindEntryA(benchmark::State& state) {
  QXCStringDict dict;
  dict.LoadFromTXTStringA(DictionaryText().c_str());
  const std::vector<std::string> keys = LookupKeys();
  size_t i = 0, found = 0;
  for (auto _ : state) {
    // `& 4095` cycles through the 4,096 keys. `found` keeps the lookups from being dropped.
    found += dict.FindEntryA(keys[i++ & 4095].c_str()) != nullptr;
  }
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_FindEntryA);

void BM_StdMapFind(benchmark::State& state) {
  QXCStringDict dict;
  dict.LoadFromTXTStringA(DictionaryText().c_str());
  std::map<std::string, const StringEntry*> map;
  // The map is keyed by each entry's eng key and points at the entry, so both lookups search the
  // same key set.
  for (uint32_t e = 0; e < dict.Count(); ++e) map.emplace(dict.Entries()[e].eng, &dict.Entries()[e]);
  const std::vector<std::string> keys = LookupKeys();
  size_t i = 0, found = 0;
  for (auto _ : state) {
    found += map.find(keys[i++ & 4095]) != map.end();
  }
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_StdMapFind);

}  // namespace

BENCHMARK_MAIN();
