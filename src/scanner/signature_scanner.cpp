#include "scanner/signature_scanner.h"

#include <psapi.h>
#include <wchar.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace SignatureScanner {

namespace {

constexpr uintptr_t kPageSize = 4096;
constexpr uintptr_t kSearchEnd = 0x7FFFFFFF;
constexpr DWORD kMaxModules = 1024;
constexpr DWORD kMaxModuleNameChars = 4096;

// Reserved, free, guard and no-access memory is never read. Guard pages matter most: touching
// one would strip its guard and break the stack growth or detection built on it.
bool IsScannable(const MEMORY_BASIC_INFORMATION& info) {
  return info.State == MEM_COMMIT && (info.Protect & (PAGE_NOACCESS | PAGE_GUARD)) == 0;
}

// One scan: the pattern, the read window and the match count it carries from page to page.
//
// Each page is read once, into the window right behind the last n - 1 bytes of the page before
// it, and the window is searched as one: a match that crosses into the page (from the previous
// page, or from the previous region when that one was scanned too) is met first, then the page's
// own, so matches are counted in strictly ascending address order and none twice (every match
// in a window ends in its new page). This finds what a separate seam read before each page
// would, with one read per page instead of two.
class MemoryScan {
 public:
  MemoryScan(HANDLE process, const Pattern& pattern, unsigned occurrence, uintptr_t start, uintptr_t end)
      : process_(process),
        pattern_(pattern),
        shifts_(BuildShiftTable(pattern)),
        reach_(pattern.size() - 1),
        occurrence_(occurrence),
        start_(start),
        end_(end),
        window_(reach_ + kPageSize) {}

  // Walks the regions from start to end; true once the wanted occurrence is met.
  bool Run(uintptr_t* address) {
    uintptr_t regionStart = start_;
    while (regionStart < end_) {
      MEMORY_BASIC_INFORMATION info;
      if (VirtualQueryEx(process_, reinterpret_cast<LPCVOID>(regionStart), &info, sizeof(info)) == 0) return false;
      uintptr_t regionEnd = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
      // A region ending at the very top of the address space wraps to 0 in 32 bits.
      if (regionEnd > end_ || regionEnd < regionStart) regionEnd = end_;
      // Every step must move forward; a region that does not is a broken answer, not memory.
      if (regionEnd <= regionStart) return false;
      if (IsScannable(info)) {
        if (ScanRegion(regionStart, regionEnd, address)) return true;
      } else {
        // Nothing is carried across skipped memory: no read ever touches it.
        carried_ = 0;
      }
      regionStart = regionEnd;
    }
    return false;
  }

 private:
  // Page by page; an unaligned first address (only ever the start) begins with the rest of its
  // page, and the last page stops at the region's (clipped) end.
  bool ScanRegion(uintptr_t base, uintptr_t regionEnd, uintptr_t* address) {
    uintptr_t page = base;
    while (page < regionEnd) {
      const uintptr_t pageEnd = page + std::min(regionEnd - page, kPageSize - page % kPageSize);
      if (ScanPage(page, pageEnd - page, address)) return true;
      page = pageEnd;
    }
    return false;
  }

  // A failed read skips the page (the memory changed or is unreadable) and the walk goes on;
  // the next page then starts a fresh window, as a seam read into this page would have failed.
  bool ScanPage(uintptr_t page, size_t length, uintptr_t* address) {
    SIZE_T read = 0;
    if (!ReadProcessMemory(process_, reinterpret_cast<LPCVOID>(page), window_.data() + carried_, length, &read) ||
        read != length) {
      carried_ = 0;
      return false;
    }
    const size_t windowLength = carried_ + length;
    if (SearchWindow(page - carried_, windowLength, address)) return true;
    carried_ = std::min(reach_, windowLength);
    memmove(window_.data(), window_.data() + windowLength - carried_, carried_);
    return false;
  }

  // Counts every match in the window, overlapping ones included.
  bool SearchWindow(uintptr_t begin, size_t length, uintptr_t* address) {
    int from = 0;
    int offset = 0;
    while (MatchPattern(pattern_, window_.data() + from, static_cast<int>(length) - from, shifts_, &offset)) {
      if (++matches_ == occurrence_) {
        *address = begin + static_cast<uintptr_t>(from + offset);
        return true;
      }
      from += offset + 1;
    }
    return false;
  }

  HANDLE process_;
  const Pattern& pattern_;
  const std::array<int32_t, 256> shifts_;
  const size_t reach_;  // n - 1: how far a match can reach back across a page boundary
  const unsigned occurrence_;
  const uintptr_t start_;
  const uintptr_t end_;
  std::vector<uint8_t> window_;
  size_t carried_ = 0;  // bytes of the previous page(s) kept in front of the next one
  unsigned matches_ = 0;
};

}  // namespace

bool IsGameModuleName(const wchar_t* baseName) {
  return baseName != nullptr && _wcsicmp(baseName, kGameModuleName) == 0;
}

HMODULE FindGameModule(HANDLE process) {
  std::vector<HMODULE> modules(kMaxModules);
  DWORD needed = 0;
  if (!EnumProcessModules(process, modules.data(), kMaxModules * sizeof(HMODULE), &needed)) return nullptr;
  const DWORD count = std::min<DWORD>(needed / sizeof(HMODULE), kMaxModules);
  std::vector<wchar_t> name(kMaxModuleNameChars);
  for (DWORD i = 0; i < count; ++i) {
    const DWORD length = GetModuleBaseNameW(process, modules[i], name.data(), kMaxModuleNameChars);
    if (length == 0) continue;
    // A name that filled the buffer may come back without its terminator.
    name[std::min<DWORD>(length, kMaxModuleNameChars - 1)] = L'\0';
    if (IsGameModuleName(name.data())) return modules[i];
  }
  return nullptr;
}

bool ScanMemory(HANDLE process, const char* patternText, unsigned occurrence, uintptr_t start, uintptr_t end,
                uintptr_t* address) {
  if (address == nullptr) return false;
  *address = 0;
  if (occurrence == 0 || start > end) return false;
  const Pattern pattern = ParsePattern(patternText);
  if (pattern.empty()) return false;
  MemoryScan scan(process, pattern, occurrence, start, end);
  if (scan.Run(address)) return true;
  *address = 0;
  return false;
}

bool FindSignature(HANDLE process, const char* patternText, uintptr_t* address) {
  if (address == nullptr) return false;
  *address = 0;
  if (process == nullptr) process = GetCurrentProcess();
  const HMODULE module = FindGameModule(process);
  if (module == nullptr) return false;
  return ScanMemory(process, patternText, 1, reinterpret_cast<uintptr_t>(module), kSearchEnd, address);
}

}  // namespace SignatureScanner
