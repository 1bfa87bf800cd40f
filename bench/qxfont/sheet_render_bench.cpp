// Drawing the full code page 936 sheet (about 21,900 glyphs at 24 x 24) with FreeType: one thread
// (the baseline) against two and against one per processor, all in one run. The ratio printed at
// the end is the baseline's time over each run's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include "font_faces.h"
#include "sheet_charset.h"
#include "sheet_render.h"

namespace {

const char kFont[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
std::map<unsigned, double> g_seconds;  // per thread count: real time of one sheet

void BM_RenderFullSheet(benchmark::State& state) {
  FontFaces faces;
  std::string why;
  if (!faces.Open({kFont, 1}, {}, &why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  SheetGeometry geometry;
  PlanSheet(24, 24, &geometry, &why);
  const std::vector<SheetCharacter> characters = AllSheetCharacters();
  SheetRenderOptions options;
  options.threads = static_cast<unsigned>(state.range(0));
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    SheetRender render;
    if (!RenderSheet(faces, geometry, characters, options, &render, &why)) state.SkipWithError(why.c_str());
    benchmark::DoNotOptimize(render.coverage.data());
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  g_seconds[options.threads] = total / state.iterations();
  state.counters["glyphs"] = static_cast<double>(characters.size());
}
BENCHMARK(BM_RenderFullSheet)
    ->Apply([](benchmark::internal::Benchmark* b) {
      b->Arg(1)->Arg(2);
      if (std::thread::hardware_concurrency() > 2) b->Arg(std::thread::hardware_concurrency());
    })
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const double baseline = g_seconds.count(1) ? g_seconds[1] : 0;
  for (const auto& run : g_seconds) {
    std::printf("full sheet, %u thread%s: %.3f s, %.2fx the one-thread time\n", run.first, run.first == 1 ? "" : "s",
                run.second, baseline > 0 ? baseline / run.second : 0);
  }
  return 0;
}
