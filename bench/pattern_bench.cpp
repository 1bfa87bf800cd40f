// MatchPattern over 64 MiB of real 32-bit Windows machine code (the code and data sections of
// Wine's i386 DLLs, repeated), counting every occurrence with the memory scan's restart-after-
// match loop. Side by side: glibc memmem (wildcard-free patterns) and a naive window-by-window
// loop. Ratios printed at the end: above 1 means MatchPattern is faster.
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "scanner/pattern.h"
#include "text/file_helpers.h"

namespace {

using SignatureScanner::Pattern;

// The corpus is exactly 64 MiB (67,108,864 bytes), cut or repeated to fit.
constexpr size_t kCorpusSize = 64u << 20;
constexpr const char* kDllFolder = "/usr/lib/i386-linux-gnu/wine/i386-windows";

struct NamedPattern {
  const char* name;
  const char* text;
};
const NamedPattern kPatterns[] = {
    {"string_fetch", "55 8B EC 33 D2 83 EC 30 39 51 04 75 08 32 C0 8B"},
    {"glyph_width", "55 8B EC 8B 45 08 85 C0 75 09 B8 FF FF 00 00 5D"},
    {"glyph_texcoord", "55 8B EC 8B 41 10 53 56 57 33 FF 85 C0 75 04 33"},
    {"wildcards", "55 8B EC ?? ?? 83 EC ?? 39 51 04 75 ?? 32 C0 8B"},
    // The frame prologue of GCC-built code, frequent in these DLLs: the cost of many matches
    // and restarts.
    {"prologue", "55 89 E5"},
};

// An out-of-range read gives 0 rather than reading past the buffer; callers take it as an ordinary
// value.
uint32_t Le32(const std::vector<uint8_t>& file, size_t at) {
  if (at + 4 > file.size()) return 0;
  return ReadLittleEndian32(&file[at]);
}

// Appends the raw bytes of a PE file's .text and .data sections.
void AppendCodeAndData(const std::vector<uint8_t>& file, std::vector<uint8_t>* out) {
  // The PE header offset comes from DOS header field 0x3C. The check needs room for the 4-byte
  // signature plus the 20-byte file header.
  const uint32_t pe = Le32(file, 0x3C);
  if (pe + 24 > file.size() || memcmp(file.data() + pe, "PE\0\0", 4) != 0) return;
  // NumberOfSections sits at pe+6 and SizeOfOptionalHeader at pe+20. The section table follows the
  // optional header. For example, with pe = 0x80 and an optional header of 0xE0, the table starts
  // at 0x180.
  const unsigned sections = ReadLittleEndian16(&file[pe + 6]);
  const unsigned optionalSize = ReadLittleEndian16(&file[pe + 20]);
  const size_t table = pe + 24 + optionalSize;
  for (unsigned i = 0; i < sections; ++i) {
    const size_t header = table + 40 * i;
    if (header + 40 > file.size()) return;
    // Section names fill 8 bytes with no terminator when they are exactly 8 long, hence strnlen.
    const std::string name(reinterpret_cast<const char*>(file.data() + header), strnlen(reinterpret_cast<const char*>(file.data() + header), 8));
    if (name != ".text" && name != ".data") continue;
    // These are SizeOfRawData (+16) and PointerToRawData (+20). The test below is written as a
    // subtraction so offset + size cannot overflow. A section that lies outside the file is
    // skipped.
    const uint32_t size = Le32(file, header + 16);
    const uint32_t offset = Le32(file, header + 20);
    if (offset > file.size() || size > file.size() - offset) continue;
    out->insert(out->end(), file.begin() + offset, file.begin() + offset + size);
  }
}

const std::vector<uint8_t>& Corpus() {
  // The corpus is built once, on first use. main builds it before running benchmarks, so loading
  // is never timed.
  static const std::vector<uint8_t> corpus = [] {
    std::vector<std::string> names;
    if (DIR* dir = opendir(kDllFolder)) {
      while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0) names.push_back(name);
      }
      closedir(dir);
    }
    // Sorting fixes the file order, so the corpus is the same whatever order readdir returns.
    std::sort(names.begin(), names.end());
    std::vector<uint8_t> code;
    for (const std::string& name : names) {
      // Reading stops once enough code is gathered. Any excess is trimmed by the copy loop below.
      if (code.size() >= kCorpusSize) break;
      const std::string path = std::string(kDllFolder) + "/" + name;
      // The first call's result is taken as the file size. The second call must return exactly
      // that size or the file is skipped.
      const int32_t size = ReadFileBytes(path.c_str(), nullptr, 0, 0, 0, 0);
      if (size <= 0) continue;
      std::vector<uint8_t> file(static_cast<size_t>(size));
      if (ReadFileBytes(path.c_str(), file.data(), 0, 0, static_cast<uint32_t>(size), 0) != size) continue;
      AppendCodeAndData(file, &code);
    }
    if (code.empty()) {
      fprintf(stderr, "no code found in %s\n", kDllFolder);
      exit(1);
    }
    std::vector<uint8_t> out;
    out.reserve(kCorpusSize);
    // Copies repeat until the size is exact. For example, 20 MiB of code gives copies of 20, 20,
    // 20 and then 4 MiB.
    while (out.size() < kCorpusSize) {
      out.insert(out.end(), code.begin(), code.begin() + std::min(code.size(), kCorpusSize - out.size()));
    }
    return out;
  }();
  return corpus;
}

bool HasWildcard(const Pattern& pattern) {
  return std::find(pattern.begin(), pattern.end(), SignatureScanner::PatternWildcard) != pattern.end();
}

// Each search restarts one byte past the last match's start, so overlapping matches are counted.
// The offset is relative to `from`. For example, a match at 10 from 0 moves `from` to 11.
int64_t CountWithMatchPattern(const Pattern& pattern, const std::array<int32_t, 256>& shifts,
                              const std::vector<uint8_t>& data) {
  int64_t count = 0;
  int from = 0;
  int offset = 0;
  while (SignatureScanner::MatchPattern(pattern, data.data() + from, static_cast<int>(data.size()) - from, shifts,
                                        &offset)) {
    ++count;
    from += offset + 1;
  }
  return count;
}

// This uses the same restart rule as MatchPattern, so the counts agree for wildcard-free patterns.
int64_t CountWithMemmem(const std::vector<uint8_t>& needle, const std::vector<uint8_t>& data) {
  int64_t count = 0;
  const uint8_t* from = data.data();
  const uint8_t* end = data.data() + data.size();
  while (const void* hit = memmem(from, static_cast<size_t>(end - from), needle.data(), needle.size())) {
    ++count;
    from = static_cast<const uint8_t*>(hit) + 1;
  }
  return count;
}

// Every window is checked in full. A wildcard position accepts any byte.
int64_t CountNaively(const Pattern& pattern, const std::vector<uint8_t>& data) {
  int64_t count = 0;
  for (size_t pos = 0; pos + pattern.size() <= data.size(); ++pos) {
    size_t j = 0;
    while (j < pattern.size() && (pattern[j] == SignatureScanner::PatternWildcard || pattern[j] == data[pos + j])) ++j;
    count += j == pattern.size();
  }
  return count;
}

// Bytes processed is the corpus size per iteration, which gives throughput. "matches" is the last
// iteration's count.
void Finish(benchmark::State& state, int64_t count) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Corpus().size()));
  state.counters["matches"] = static_cast<double>(count);
}

void BM_MatchPattern(benchmark::State& state, const char* text) {
  // The pattern and the shift table are built outside the loop, so only the scan is timed.
  const Pattern pattern = SignatureScanner::ParsePattern(text);
  const auto shifts = SignatureScanner::BuildShiftTable(pattern);
  int64_t count = 0;
  for (auto _ : state) benchmark::DoNotOptimize(count = CountWithMatchPattern(pattern, shifts, Corpus()));
  Finish(state, count);
}

void BM_Memmem(benchmark::State& state, const char* text) {
  const Pattern pattern = SignatureScanner::ParsePattern(text);
  // The pattern's elements are read as plain bytes. This is valid only because main never
  // registers memmem for a pattern with wildcards.
  const std::vector<uint8_t> needle(pattern.begin(), pattern.end());
  int64_t count = 0;
  for (auto _ : state) benchmark::DoNotOptimize(count = CountWithMemmem(needle, Corpus()));
  Finish(state, count);
}

void BM_Naive(benchmark::State& state, const char* text) {
  const Pattern pattern = SignatureScanner::ParsePattern(text);
  int64_t count = 0;
  for (auto _ : state) benchmark::DoNotOptimize(count = CountNaively(pattern, Corpus()));
  Finish(state, count);
}

// Keeps each run's time per iteration so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    // Runs are keyed by the registered names, such as "MatchPattern/prologue", which PrintRatios
    // rebuilds.
    for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    printf("\nSpeed of MatchPattern relative to each baseline (baseline CPU time / ours):\n");
    for (const NamedPattern& p : kPatterns) {
      const auto ours = times_.find(std::string("MatchPattern/") + p.name);
      // A pattern with no MatchPattern run is skipped. A missing baseline, such as memmem for
      // "wildcards", is left out of the line.
      if (ours == times_.end()) continue;
      printf("  %-15s", p.name);
      for (const char* baseline : {"memmem", "naive"}) {
        const auto other = times_.find(std::string(baseline) + "/" + p.name);
        if (other != times_.end()) printf("  vs %s %.2fx", baseline, other->second / ours->second);
      }
      printf("\n");
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

// Benchmarks are registered before Initialize so its filter flags apply to them.
int main(int argc, char** argv) {
  for (const NamedPattern& p : kPatterns) {
    benchmark::RegisterBenchmark((std::string("MatchPattern/") + p.name).c_str(), BM_MatchPattern, p.text)
        ->Unit(benchmark::kMillisecond);
    if (!HasWildcard(SignatureScanner::ParsePattern(p.text))) {
      benchmark::RegisterBenchmark((std::string("memmem/") + p.name).c_str(), BM_Memmem, p.text)
          ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark((std::string("naive/") + p.name).c_str(), BM_Naive, p.text)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  // Printing the size builds the corpus here, outside every timed loop.
  printf("corpus: %zu MiB of .text/.data from %s\n", Corpus().size() >> 20, kDllFolder);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
