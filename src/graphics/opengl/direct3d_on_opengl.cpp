#include "graphics/opengl/direct3d_on_opengl.h"

#include <windows.h>

#include <atomic>

namespace {

// The runtimes known to draw Direct3D with OpenGL in the game's own process.
const wchar_t* const kRuntimeNames[] = {L"wined3d.dll"};

// The image of a loaded module, from its own headers (a loaded image's headers stay mapped and
// readable for as long as the module is).
bool ImageRange(HMODULE module, uint32_t* begin, uint32_t* end) {
  const auto* base = reinterpret_cast<const uint8_t*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) return false;
  *begin = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base));
  *end = *begin + nt->OptionalHeader.SizeOfImage;
  return true;
}

}  // namespace

static_assert(sizeof kRuntimeNames / sizeof kRuntimeNames[0] == Direct3dOnOpenGl::kRuntimes, "a code range per runtime");

void Direct3dOnOpenGl::Note() noexcept {
  for (size_t i = 0; i < kRuntimes; ++i) {
    const HMODULE module = GetModuleHandleW(kRuntimeNames[i]);
    uint32_t begin = 0, end = 0;
    if (module == nullptr || !ImageRange(module, &begin, &end)) continue;
    ranges_[i].end.store(end, std::memory_order_relaxed);
    ranges_[i].begin.store(begin, std::memory_order_release);
  }
}

bool Direct3dOnOpenGl::Contains(uint32_t address) const noexcept {
  for (const CodeRange& range : ranges_) {
    const uint32_t begin = range.begin.load(std::memory_order_acquire);
    if (begin != 0 && address >= begin && address < range.end.load(std::memory_order_relaxed)) return true;
  }
  return false;
}
