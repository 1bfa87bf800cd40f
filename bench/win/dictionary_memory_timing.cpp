// The dictionary as the module would keep it, on Windows: the compact TranslationTable against the
// full QXCStringDict, loaded from the same 100,000-entry file (the data set of the other timing
// programs), with the time each load takes and the private memory it leaves committed. Pointers
// are 4 bytes here, so the table's records are smaller than on the host. Twice, in turn, so the
// heap's own growth shows.
// Not a test: run it under Wine (scripts/bench.sh --wine) and compare figures within one run only.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/win/full_data_set.h"
#include "fixtures/generators/dictionary_generator.h"
#include "text/string_dict.h"
#include "text/translation_table.h"

namespace {

// Private memory committed in the whole address space.
size_t CommittedBytes() {
  size_t total = 0;
  MEMORY_BASIC_INFORMATION region;
  for (uintptr_t at = 0; VirtualQuery(reinterpret_cast<void*>(at), &region, sizeof region) == sizeof region;) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
    const uintptr_t next = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    if (next <= at) break;
    at = next;
  }
  return total;
}

struct Load {
  uint32_t entries;
  double ms;
  double mib;  // committed by the load and kept
};

template <typename Dictionary>
Load Measure(const std::string& path, std::unique_ptr<Dictionary>& keep) {
  const size_t before = CommittedBytes();
  const double from = NowMilliseconds();
  keep.reset(new Dictionary);
  const uint32_t entries = keep->LoadFromTXTFileA(path.c_str());
  const double ms = NowMilliseconds() - from;
  return Load{entries, ms, (static_cast<double>(CommittedBytes()) - static_cast<double>(before)) / 1048576.0};
}

}  // namespace

int main() {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string path = self;
  path = path.substr(0, path.rfind('\\')) + "\\QX_Dat.d12";
  DictionaryShape shape;
  shape.count = 100000;
  const std::string text = MakeDictionaryText(shape);
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  std::printf("dictionary %.1f MiB, %u entries\n", text.size() / 1048576.0, shape.count);

  bool ok = true;
  for (int round = 1; round <= 2; ++round) {
    std::unique_ptr<QXCStringDict> full;
    std::unique_ptr<TranslationTable> compact;
    const Load before = Measure(path, full);
    const Load now = Measure(path, compact);
    std::printf("round %d: QXCStringDict %.1f ms, +%.2f MiB committed; TranslationTable %.1f ms, +%.2f MiB "
                "committed (holds %.2f MiB, %.1f bytes per entry)\n",
                round, before.ms, before.mib, now.ms, now.mib, compact->BytesHeld() / 1048576.0,
                static_cast<double>(compact->BytesHeld()) / now.entries);
    std::printf("         memory before / now %.1fx, load time before / now %.2fx\n", before.mib / now.mib,
                before.ms / now.ms);
    ok = ok && before.entries == shape.count && now.entries == shape.count;
  }
  DeleteFileA(path.c_str());
  return ok ? 0 : 1;
}
