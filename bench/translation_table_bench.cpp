// The module's compact dictionary (TranslationTable, the file read in 64 KiB pieces, translations
// kept converted) against the full dictionary it replaces in the module (QXCStringDict, the file
// read whole and parsed in place), on the 100,000-entry data set of the Wine-side timing programs:
// load time, the heap each holds once loaded and its peak while loading, and the string fetch's
// lookup. The heap is counted by this program's own operator new: the bytes asked for, live.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "fixtures/generators/dictionary_generator.h"
#include "ratio_reporter.h"
#include "text/file_helpers.h"
#include "text/string_dict.h"
#include "text/translation_table.h"

namespace {

// Shared by the replaced allocation functions below: the bytes live now, and the most that were
// live since Measure last reset peakBytes.
size_t liveBytes = 0;
size_t peakBytes = 0;

}  // namespace

// Counts malloc_usable_size, the block's usable size, which can exceed the size asked for. A
// zero-byte request gets 1 byte, so the result is a distinct non-null pointer.
void* operator new(size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  liveBytes += malloc_usable_size(block);
  if (liveBytes > peakBytes) peakBytes = liveBytes;
  return block;
}
// The array and nothrow forms all go through the counting operator new, so each block is counted
// once.
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return operator new(size, std::nothrow); }
// Subtracts the same usable size that was added at allocation, so liveBytes goes back to its
// earlier value once every block is freed. Null is ignored.
void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  liveBytes -= malloc_usable_size(block);
  std::free(block);
}
void operator delete[](void* block) noexcept { operator delete(block); }
// The sized forms ignore the size and use the usable size, matching what operator new added.
void operator delete(void* block, size_t) noexcept { operator delete(block); }
void operator delete[](void* block, size_t) noexcept { operator delete(block); }

namespace {

constexpr uint32_t kEntries = 100000;

struct DataSet {
  std::string path;
  size_t bytes;
};

// Writes the generated text once, to a fixed path, after removing any earlier file there. The size
// is cast to uint32_t, so the text must stay under 4 GiB. The byte count is kept for the report.
const DataSet& FullDataSet() {
  static const DataSet data = [] {
    DictionaryShape shape;
    shape.count = kEntries;
    const std::string text = MakeDictionaryText(shape);
    const std::string path = "/tmp/qxbench-translation-table.d12";
    std::remove(path.c_str());
    WriteFileBytes(path.c_str(), text.data(), 0, 0, static_cast<uint32_t>(text.size()), 0, kCreateAlways);
    return DataSet{path, text.size()};
  }();
  return data;
}

struct Footprint {
  size_t held;  // live once loaded
  size_t peak;  // the most live while loading
};

template <typename Dictionary>
Footprint Measure() {
  // Both figures are relative to this baseline. Resetting the peak to the live count makes peak
  // measure only the growth during this load.
  const size_t before = liveBytes;
  peakBytes = liveBytes;
  // Allocated with new, so the dictionary object's own size counts toward held.
  auto* dictionary = new Dictionary;
  // Aborts unless the load reports exactly kEntries, so a failed or partial load can't report a
  // small footprint.
  if (dictionary->LoadFromTXTFileA(FullDataSet().path.c_str()) != kEntries) std::abort();
  const Footprint footprint{liveBytes - before, peakBytes - before};
  delete dictionary;
  return footprint;
}

void BM_Load_QXCStringDict(benchmark::State& state) {
  // Each iteration constructs, loads and destroys, so the time includes freeing everything the
  // load allocated.
  for (auto _ : state) {
    QXCStringDict dictionary;
    benchmark::DoNotOptimize(dictionary.LoadFromTXTFileA(FullDataSet().path.c_str()));
  }
}
BENCHMARK(BM_Load_QXCStringDict)->Unit(benchmark::kMillisecond);

void BM_Load_TranslationTable(benchmark::State& state) {
  for (auto _ : state) {
    TranslationTable table;
    benchmark::DoNotOptimize(table.LoadFromTXTFileA(FullDataSet().path.c_str()));
  }
}
BENCHMARK(BM_Load_TranslationTable)->Unit(benchmark::kMillisecond);

// String numbers as the game asks for them: present and absent alike.
std::vector<uint32_t> Numbers() {
  // A fixed seed, so both fetch benchmarks look up the same sequence of numbers, all below 2 x
  // kEntries.
  std::mt19937 random(7);
  std::vector<uint32_t> numbers(4096);
  for (uint32_t& number : numbers) number = random() % (2 * kEntries);
  return numbers;
}

void BM_Fetch_QXCStringDict(benchmark::State& state) {
  QXCStringDict dictionary;
  dictionary.LoadFromTXTFileA(FullDataSet().path.c_str());
  const std::vector<uint32_t> numbers = Numbers();
  size_t i = 0, found = 0;
  // Because 4096 is a power of two, the mask cycles through the numbers without a bounds check.
  // Summing the hits keeps the lookups from being optimized away.
  for (auto _ : state) found += dictionary.FindStringNumber(numbers[i++ & 4095]) != nullptr;
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_Fetch_QXCStringDict);

void BM_Fetch_TranslationTable(benchmark::State& state) {
  TranslationTable table;
  table.LoadFromTXTFileA(FullDataSet().path.c_str());
  const std::vector<uint32_t> numbers = Numbers();
  size_t i = 0, found = 0;
  // One Translation is reused for every lookup, so the loop makes no allocation of its own.
  TranslationTable::Translation translation;
  for (auto _ : state) found += table.FindStringNumber(numbers[i++ & 4095], &translation);
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_Fetch_TranslationTable);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // Runs after the benchmarks and one dictionary at a time. Each frees its dictionary before the
  // next starts, so the two footprints never overlap.
  const Footprint full = Measure<QXCStringDict>();
  const Footprint compact = Measure<TranslationTable>();
  // A separately loaded table, so that its own BytesHeld count can be printed beside the
  // allocator's figures.
  TranslationTable table;
  table.LoadFromTXTFileA(FullDataSet().path.c_str());
  const double mib = 1024.0 * 1024.0;
  std::printf("\n%u entries, file %.1f MiB (%.0f bytes per entry)\n", kEntries, FullDataSet().bytes / mib,
              static_cast<double>(FullDataSet().bytes) / kEntries);
  std::printf("%-18s %12s %12s %16s\n", "heap", "held MiB", "peak MiB", "held per entry");
  for (const auto& [name, footprint] : {std::make_pair("QXCStringDict", full), std::make_pair("TranslationTable", compact)}) {
    std::printf("%-18s %12.2f %12.2f %14.1f B\n", name, footprint.held / mib, footprint.peak / mib,
                static_cast<double>(footprint.held) / kEntries);
  }
  std::printf("TranslationTable::BytesHeld %.2f MiB\n", table.BytesHeld() / mib);
  // Full divided by compact: for example, 40 MiB held against 10 MiB prints 4.0x.
  std::printf("held: QXCStringDict / TranslationTable %.1fx; peak while loading %.1fx\n",
              static_cast<double>(full.held) / compact.held, static_cast<double>(full.peak) / compact.peak);
  std::printf("\nCPU time, QXCStringDict / TranslationTable:\n");
  reporter.PrintRatio("BM_Load_QXCStringDict", "BM_Load_TranslationTable");
  reporter.PrintRatio("BM_Fetch_QXCStringDict", "BM_Fetch_TranslationTable");
  benchmark::Shutdown();
  // Deletes the generated file last, once every use of it is done.
  std::remove(FullDataSet().path.c_str());
  return 0;
}
