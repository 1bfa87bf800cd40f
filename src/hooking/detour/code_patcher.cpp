#include "hooking/detour/code_patcher.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "hooking/detour/trampoline_builder.h"

namespace {

constexpr uintptr_t kCacheLine = 64;

bool SameCacheLine(uintptr_t first, uintptr_t last) {
  return first / kCacheLine == last / kCacheLine;
}

// Replaces bytes [at, at + size) with `bytes` through one 8-byte compare-exchange on a window
// inside a single cache line (never a split lock). The window's other bytes are written back as
// they were; the loop retries if someone changed them meanwhile.
bool StoreInOneWindow(uint8_t* at, const uint8_t* bytes, size_t size) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(at);
  for (uintptr_t window = start - (8 - size); window <= start; ++window) {
    if (!SameCacheLine(window, window + 7)) continue;
    auto* word = reinterpret_cast<volatile LONGLONG*>(window);
    const size_t offset = start - window;
    LONGLONG seen = *word;
    for (;;) {
      LONGLONG wanted = seen;
      std::memcpy(reinterpret_cast<uint8_t*>(&wanted) + offset, bytes, size);
      const LONGLONG previous = InterlockedCompareExchange64(word, wanted, seen);
      if (previous == seen) return true;
      seen = previous;
    }
  }
  return false;
}

// The 5 bytes straddle a cache line: park entering threads on a 2-byte self-loop (EB FE) while the
// tail changes, then replace the loop with the jump's first two bytes.
void StoreBehindSelfLoop(uint8_t* at, const uint8_t* bytes) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(at);
  auto* head = reinterpret_cast<volatile uint16_t*>(at);
  const bool headIsAtomic = SameCacheLine(start, start + 1);
  if (headIsAtomic) *head = 0xFEEB;
  for (int i = 2; i < 5; ++i) reinterpret_cast<volatile uint8_t*>(at)[i] = bytes[i];
  if (headIsAtomic) {
    uint16_t first;
    std::memcpy(&first, bytes, 2);
    *head = first;
  } else {
    at[1] = bytes[1];
    at[0] = bytes[0];
  }
}

}  // namespace

bool PatchJump(void* at, const void* destination) {
  auto* code = static_cast<uint8_t*>(at);
  uint8_t jump[kJumpSize];
  WriteJumpRel32(jump, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(at)),
                 static_cast<uint32_t>(reinterpret_cast<uintptr_t>(destination)));
  DWORD oldProtection = 0;
  if (!VirtualProtect(at, kJumpSize, PAGE_EXECUTE_READWRITE, &oldProtection)) return false;
  if (!StoreInOneWindow(code, jump, kJumpSize)) StoreBehindSelfLoop(code, jump);
  DWORD ignored = 0;
  VirtualProtect(at, kJumpSize, oldProtection, &ignored);
  FlushInstructionCache(GetCurrentProcess(), at, kJumpSize);
  return true;
}
