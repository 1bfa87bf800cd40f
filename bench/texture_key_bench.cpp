// The texture key of a 2048 x 4096 x 4 texture (a band of sixteen 8192-byte rows) against zlib's
// crc32 over the same bytes, and both over the whole 32 MiB for raw throughput. Ratios at the end.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "textures/texture_key.h"

namespace {

using ZlibCrc32 = unsigned long (*)(unsigned long, const unsigned char*, unsigned);
ZlibCrc32 Zlib() {
  static const ZlibCrc32 crc = [] {
    void* zlib = dlopen("libz.so.1", RTLD_NOW);
    return zlib != nullptr ? reinterpret_cast<ZlibCrc32>(dlsym(zlib, "crc32")) : nullptr;
  }();
  return crc;
}

// Row pitch in bytes: 2048 pixels of 4 bytes each, 8192. kSize is 8192 x 4096 = 33,554,432 bytes
// (32 MiB), which fits both uint32_t and the unsigned length that zlib's crc32 takes.
constexpr uint32_t kPitch = 2048 * 4;
constexpr uint32_t kSize = kPitch * 4096;

// Fills the 32 MiB once, on the first call, from a fixed seed, so every run and every benchmark
// hashes the same bytes. Each byte is taken from bits 16 and up of the generator state rather than
// its low bits.
const std::vector<uint8_t>& Texture() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> bytes(kSize);
    uint32_t x = 12345;
    for (uint8_t& b : bytes) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
    return bytes;
  }();
  return data;
}

// One default-constructed hasher, built on the first call and shared by every benchmark that calls
// Hasher().
const TextureHasher& Hasher() {
  static const TextureHasher hasher;
  return hasher;
}

void BM_KeyInPlace(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(ComputeTextureKey(Hasher(), Texture().data(), kSize, kPitch, TextureReadMode::kInPlace));
  // Counts only the sixteen rows the key covers (16 x 8192 = 131,072 bytes per iteration), not the
  // 32 MiB passed in, so its throughput lines up with BM_ZlibBand's window.
  state.SetBytesProcessed(state.iterations() * 16 * kPitch);
}
BENCHMARK(BM_KeyInPlace);

void BM_KeyCopied(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(ComputeTextureKey(Hasher(), Texture().data(), kSize, kPitch, TextureReadMode::kCopied));
  state.SetBytesProcessed(state.iterations() * 16 * kPitch);
}
BENCHMARK(BM_KeyCopied);

void BM_ZlibBand(benchmark::State& state) {
  // The window is computed once, outside the timed loop, so zlib is timed over just the bytes it
  // spans.
  const ProbeWindow window = ProbeWindowOf(kSize, kPitch);
  // Zlib() is not null here, because main returns before any benchmark runs when the lookup
  // failed.
  for (auto _ : state) benchmark::DoNotOptimize(Zlib()(0, Texture().data() + window.offset, window.length));
  state.SetBytesProcessed(state.iterations() * window.length);
}
BENCHMARK(BM_ZlibBand);

void BM_Crc32Whole(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Hasher().Crc32(Texture().data(), kSize));
  // The byte count is worked out in 64 bits: iterations times 32 MiB soon passes the 32-bit range.
  state.SetBytesProcessed(state.iterations() * int64_t{kSize});
}
BENCHMARK(BM_Crc32Whole);

void BM_Crc32WholePortable(benchmark::State& state) {
  // A second hasher, built with the argument false, so that its Crc32 is timed apart from the
  // shared default one.
  static const TextureHasher portable(false);
  for (auto _ : state) benchmark::DoNotOptimize(portable.Crc32(Texture().data(), kSize));
  state.SetBytesProcessed(state.iterations() * int64_t{kSize});
}
BENCHMARK(BM_Crc32WholePortable);

void BM_ZlibWhole(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Zlib()(0, Texture().data(), kSize));
  state.SetBytesProcessed(state.iterations() * int64_t{kSize});
}
BENCHMARK(BM_ZlibWhole);

// Keeps each benchmark's CPU time per iteration for the ratios: the machine is shared, so wall
// time says more about the neighbours than about the code.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Stores each run's adjusted CPU time under its name, then prints as usual. A later run with the
  // same name replaces the earlier entry, so with repetitions the ratio uses the last one stored.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Checked before any benchmark runs, because BM_ZlibBand and BM_ZlibWhole call through this
  // pointer without checking it.
  if (Zlib() == nullptr) {
    std::fprintf(stderr, "libz.so.1 not found\n");
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Prints zlib's time divided by ours, so a value above 1x means ours was faster. count() guards
  // against a benchmark a filter skipped, since operator[] would insert a zero and the division
  // would use it.
  auto ratio = [&](const char* zlib, const char* ours) {
    if (reporter.times.count(zlib) && reporter.times.count(ours))
      std::printf("zlib / ours  %-22s %.2fx\n", ours, reporter.times[zlib] / reporter.times[ours]);
  };
  ratio("BM_ZlibBand", "BM_KeyInPlace");
  ratio("BM_ZlibBand", "BM_KeyCopied");
  ratio("BM_ZlibWhole", "BM_Crc32Whole");
  ratio("BM_ZlibWhole", "BM_Crc32WholePortable");
  return 0;
}
