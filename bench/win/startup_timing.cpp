// Start-up cost with a full-size data set: a 100,000-entry dictionary and a 4560 x 3024 glyph
// sheet of 24 x 24 cells, in a process that is the fixture game. Each step of the start-up pass is
// timed on its own, in the pass's order. Not a test: run it under Wine and read the figures.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/win/full_data_set.h"
#include "fixtures/game/game_functions.h"
#include "gametext/game_text_handlers.h"
#include "glyphs/glyph_font.h"
#include "graphics/graphics_bootstrap.h"
#include "scanner/signature_scanner.h"
#include "startup/startup.h"

namespace {

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

template <typename Step>
double Time(Step step) {
  LARGE_INTEGER from, to;
  QueryPerformanceCounter(&from);
  step();
  QueryPerformanceCounter(&to);
  return Milliseconds(from, to);
}

}  // namespace

int main() {
  const FullDataSet data = WriteFullDataSet();
  const std::string& folder = data.folder;
  std::printf("dictionary %.1f MB, glyph sheet %.1f MB\n", data.dictionaryBytes / 1e6, data.sheetBytes / 1e6);
  GameFunctionAddress(GameFunction::kFetchString);  // the game's functions are part of this image

  ModuleObjects& objects = Module();
  GraphicsContext graphics{&objects.hookRegistry, &objects.fonts, &objects.glyphCacheLock,
                           &objects.fontTextureKeys, &objects.textureHasher, {}, nullptr};
  std::snprintf(graphics.moduleFolder, sizeof graphics.moduleFolder, "%s", folder.c_str());
  const double load = Time([&] { objects.dictionary.LoadFromTXTFileA((folder + "\\QX_Dat.d12").c_str()); });
  const double font = Time([&] { objects.fonts.Add(LoadGlyphFont((folder + "\\QX_Dat.d02").c_str())); });
  const double bootstrap = Time([&] { RunGraphicsBootstrap(graphics); });
  const double preload =
      Time([&] { PreloadDictionaryGlyphs(objects.dictionary, objects.fonts, objects.glyphCacheLock); });
  const double scan = Time([] {
    for (const char* signature : {"55 8B EC 33 D2 83 EC 30 39 51 04 75 08 32 C0 8B",
                                  "55 8B EC 8B 45 08 85 C0 75 09 B8 FF FF 00 00 5D",
                                  "55 8B EC 8B 41 10 53 56 57 33 FF 85 C0 75 04 33"}) {
      uintptr_t address = 0;
      SignatureScanner::FindSignature(GetCurrentProcess(), signature, &address);
    }
  });
  std::printf("entries %u, font %s\n", objects.dictionary.Count(), objects.fonts.First() ? "loaded" : "MISSING");
  std::printf("dictionary load  %9.1f ms\n", load);
  std::printf("font load        %9.1f ms\n", font);
  std::printf("bootstrap        %9.1f ms\n", bootstrap);
  std::printf("glyph pre-load   %9.1f ms\n", preload);
  std::printf("signature scan   %9.1f ms\n", scan);
  std::printf("total            %9.1f ms\n", load + font + bootstrap + preload + scan);
  RemoveFullDataSet(data);
  return 0;
}
