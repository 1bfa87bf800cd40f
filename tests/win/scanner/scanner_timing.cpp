// How long FindSignature takes to walk a 32 MiB game module: the signature sits at the end of a
// 32 MiB array inside this executable's image, which is named after the game. Prints
// milliseconds; not a test, run it by hand under Wine.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "scanner/signature_scanner.h"

namespace {

constexpr size_t kArraySize = 32u << 20;
// Zero-initialised, so it costs no file size but is part of the image.
uint8_t g_moduleBulk[kArraySize];

const char kSignature[] = "55 8B EC 33 D2 83 EC 30 39 51 04 75 08 32 C0 8B";

}  // namespace

int main() {
  using namespace SignatureScanner;
  // Written at run time from the text, so the bytes exist nowhere earlier in the image.
  const Pattern pattern = ParsePattern(kSignature);
  uint8_t* place = g_moduleBulk + kArraySize - 4096 + 123;
  for (size_t i = 0; i < pattern.size(); ++i) place[i] = static_cast<uint8_t>(pattern[i]);

  const uintptr_t base = reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::vector<double> times;
  uintptr_t address = 0;
  for (int run = 0; run < 7; ++run) {
    LARGE_INTEGER begin, end;
    QueryPerformanceCounter(&begin);
    const bool found = FindSignature(nullptr, kSignature, &address);
    QueryPerformanceCounter(&end);
    if (!found) {
      printf("signature not found\n");
      return 1;
    }
    times.push_back(1000.0 * static_cast<double>(end.QuadPart - begin.QuadPart) / static_cast<double>(frequency.QuadPart));
  }
  std::sort(times.begin(), times.end());
  const double mib = static_cast<double>(address - base) / (1 << 20);
  printf("FindSignature over %.1f MiB of module (found %s the planted copy): min %.1f ms, median %.1f ms, %.0f MiB/s\n",
         mib, address == reinterpret_cast<uintptr_t>(place) ? "at" : "BEFORE", times.front(), times[times.size() / 2],
         mib / (times[times.size() / 2] / 1000.0));
  return 0;
}
