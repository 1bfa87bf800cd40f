// Start-up cost, step by step, with a full-size data set: a 100,000-entry dictionary and the full
// GBK sheet of 24 x 24 glyphs (4560 x 3024), in a process that is the fixture game with 32 MiB of
// code before its three functions. The steps run in the start-up pass's order and each one's share
// is printed.
//
// Two steps changed their form: the glyph pre-load (once one lookup per character, now a batch)
// and the signature scan (once three page-by-page walks, now one walk in large reads). Both forms
// run here side by side on the same data, so the start-up of before and after can be added up in
// one run; the pre-load's two forms must leave the same cache behind.
// Not a test: run it under Wine (scripts/bench.sh --wine) and compare figures within one run only.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/game_facts.h"
#include "bench/win/full_data_set.h"
#include "fixtures/game/game_functions.h"
#include "gametext/game_text_handlers.h"
#include "glyphs/glyph_font.h"
#include "graphics/graphics_bootstrap.h"
#include "hooking/hook_table.h"
#include "scanner/signature_scanner.h"
#include "startup/module_objects.h"
#include "startup/startup.h"
#include "support/glyph_cache_state.h"
#include "support/preload_one_by_one.h"

namespace {

template <typename Step>
double Time(Step step) {
  const double from = NowMilliseconds();
  step();
  return NowMilliseconds() - from;
}

const char* const kSignatures[] = {game::kStringFetchSignature, game::kGlyphWidthSignature,
                                   game::kGlyphTexCoordSignature};
const HookHandler kHandlers[] = {GameStringHandler, GlyphWidthHandler, GlyphTexCoordHandler};
const uint32_t kStackArguments[] = {2, 3, 2};

struct Step {
  const char* name;
  double ours;
  double before;  // the form before, where it differs; else the same as ours
};

}  // namespace

int main() {
  const FullDataSet data = WriteFullDataSet();
  const std::string& folder = data.folder;
  const uintptr_t base = reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
  std::printf("dictionary %.1f MB, glyph sheet %.1f MB, game functions %.1f MiB into the game module\n",
              data.dictionaryBytes / 1e6, data.sheetBytes / 1e6,
              (reinterpret_cast<uintptr_t>(GameFunctionAddress(GameFunction::kFetchString)) - base) / 1048576.0);

  ModuleObjects& objects = Module();
  std::snprintf(objects.moduleFolder, sizeof objects.moduleFolder, "%s", folder.c_str());
  std::vector<Step> steps;
  const auto same = [&steps](const char* name, double ms) { steps.push_back({name, ms, ms}); };

  QXCStringDict dictionary;
  same("dictionary", Time([&] { dictionary.LoadFromTXTFileA((folder + "\\QX_Dat.d12").c_str()); }));
  same("font", Time([&] { objects.fonts.Add(LoadGlyphFont((folder + "\\QX_Dat.d02").c_str())); }));
  GlyphFont* font = objects.fonts.First();
  same("font keys", Time([&] {
         for (uint32_t key : game::kFontTextureKeys) objects.fontTextureKeys.Insert(key, font);
       }));
  same("graphics bootstrap",
       Time([&] { RunGraphicsBootstrap(objects.hookRegistry, objects.deviceCreation, objects.d3d9, objects.d3d11, objects.openGl); }));

  // Ours first, on the fresh cache; the one-by-one form then starts from a reset one.
  const double preload = Time([&] { PreloadDictionaryGlyphs(dictionary, objects.fonts, objects.glyphCacheLock); });
  const GlyphCacheState batched = StateOfGlyphCache(font->cache);
  ResetGlyphCache(font);
  const double preloadOneByOne = Time([&] { PreloadGlyphsOneByOne(dictionary, font, objects.glyphCacheLock); });
  const bool sameCache = StateOfGlyphCache(font->cache) == batched;
  steps.push_back({"glyph pre-load", preload, preloadOneByOne});

  uintptr_t addresses[3] = {};
  const double scan = Time([&] { SignatureScanner::FindSignatures(GetCurrentProcess(), kSignatures, 3, addresses); });
  const double scanPageByPage = Time([&] {
    const uintptr_t module = reinterpret_cast<uintptr_t>(SignatureScanner::FindGameModule(GetCurrentProcess()));
    for (const char* signature : kSignatures) {
      uintptr_t address = 0;
      SignatureScanner::ScanMemoryPageByPage(GetCurrentProcess(), signature, 1, module, 0x7FFFFFFF, &address);
    }
  });
  steps.push_back({"signature scan", scan, scanPageByPage});
  int hooked = 0;
  same("hook installation", Time([&] {
         for (int i = 0; i < 3; ++i) {
           if (addresses[i] != 0 && HookTarget(objects.hookRegistry, reinterpret_cast<void*>(addresses[i]), kHandlers[i],
                                               kStackArguments[i], &objects.gameText) == HookStatus::kInstalled) {
             ++hooked;
           }
         }
       }));

  double ours = 0, before = 0;
  for (const Step& step : steps) {
    ours += step.ours;
    before += step.before;
  }
  std::printf("entries %u, font %s, %d of 3 game functions hooked, pre-load caches %s\n", dictionary.Count(),
              font != nullptr ? "loaded" : "MISSING", hooked, sameCache ? "equal" : "DIFFERENT");
  std::printf("%-20s %10s %7s %12s %7s\n", "step", "now ms", "share", "before ms", "share");
  for (const Step& step : steps) {
    std::printf("%-20s %10.1f %6.1f%% %12.1f %6.1f%%\n", step.name, step.ours, 100 * step.ours / ours, step.before,
                100 * step.before / before);
  }
  std::printf("%-20s %10.1f %7s %12.1f\n", "total", ours, "", before);
  std::printf("start-up now / before: %.2f (before is %.1fx now); pre-load %.1fx faster, scan %.1fx faster\n",
              ours / before, before / ours, preloadOneByOne / preload, scanPageByPage / scan);
  RemoveFullDataSet(data);
  return sameCache && hooked == 3 ? 0 : 1;
}
