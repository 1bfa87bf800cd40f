// What the capture of untranslated strings adds to a game thread's string fetch, in one run under
// Wine: the same untranslated fetch with the capture on (after its first fetch the string is only
// looked up in the set of numbers already captured) and off. Not a test: run it and read the figures.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/win/full_data_set.h"
#include "fixtures/end_to_end/fixture_data.h"
#include "fixtures/game/game_calls.h"
#include "startup/module_objects.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

double MicrosecondsPerFetch(uint32_t number) {
  constexpr int kFetches = 5000;
  double best = 1e30;
  for (int round = 0; round < 7; ++round) {
    const double start = NowMilliseconds();
    std::u16string text;
    for (int i = 0; i < kFetches; ++i) GameFetchString(number, &text);
    best = std::min(best, (NowMilliseconds() - start) * 1000.0 / kFetches);
  }
  return best;
}

}  // namespace

int main() {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string folder = self;
  folder = folder.substr(0, folder.rfind('\\'));
  const std::string capturePath = folder + "\\QX_Untranslated.txt";
  DeleteFileA(capturePath.c_str());
  WriteFixtureDictionary(folder);
  // Without the capture file the module starts without the capture: the fetches of its hooks
  // cost what they cost with the capture off.
  DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
  const double off = MicrosecondsPerFetch(2);
  const double translated = MicrosecondsPerFetch(1);
  // The same hooks once the capture runs.
  std::ofstream(capturePath, std::ios::trunc).close();
  ModuleObjects& objects = Module();
  if (!objects.capture.Start(capturePath.c_str())) {
    std::printf("capture did not start\n");
    return 1;
  }
  std::u16string text;
  GameFetchString(2, &text);  // captured once; every later fetch of 2 only consults the seen set
  const double on = MicrosecondsPerFetch(2);
  std::printf("untranslated fetch: capture off %.2f us, capture on %.2f us (%.2fx); a translated fetch %.2f us\n", off,
              on, on / off, translated);
  DeleteFileA(capturePath.c_str());
  DeleteFileA((folder + "\\QX_Dat.d12").c_str());
  return 0;
}
