#include "scanner/signature_scanner.h"

#include <psapi.h>
#include <wchar.h>

#include <algorithm>
#include <vector>

#include "base/memory_region.h"

namespace SignatureScanner {

namespace {

constexpr uintptr_t kPageSize = 4096;
constexpr uintptr_t kSearchEnd = 0x7FFFFFFF;
constexpr DWORD kMaxModules = 1024;
constexpr DWORD kMaxModuleNameChars = 4096;

// Reserved, free, guard and no-access memory is never read. Guard pages matter most: touching
// one would strip its guard and break the stack growth or detection built on it.
// One scan: the pattern, the window buffer and the match count it carries across windows.
class MemoryScan {
 public:
  MemoryScan(HANDLE process, const Pattern& pattern, unsigned occurrence, uintptr_t start, uintptr_t end)
      : process_(process),
        pattern_(pattern),
        shifts_(BuildShiftTable(pattern)),
        occurrence_(occurrence),
        start_(start),
        end_(end),
        buffer_(std::max<size_t>(kPageSize, 2 * pattern.size() - 2)) {}

  // Walks the regions from start to end; true once the wanted occurrence is met.
  bool Run(uintptr_t* address) {
    uintptr_t regionStart = start_;
    bool previousTaken = false;
    while (regionStart < end_) {
      MEMORY_BASIC_INFORMATION info;
      if (VirtualQueryEx(process_, reinterpret_cast<LPCVOID>(regionStart), &info, sizeof(info)) == 0) return false;
      const uintptr_t base = std::max(reinterpret_cast<uintptr_t>(info.BaseAddress), regionStart);
      uintptr_t regionEnd = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
      // A region ending at the very top of the address space wraps to 0 in 32 bits.
      if (regionEnd > end_ || regionEnd < base) regionEnd = end_;
      // Every step must move forward; a region that does not is a broken answer, not memory.
      if (regionEnd <= regionStart) return false;
      if (IsReadableRegion(info)) {
        if (!previousTaken) readableFrom_ = base;
        if (ScanRegion(base, regionEnd, address)) return true;
        previousTaken = true;
      } else {
        previousTaken = false;
      }
      regionStart = regionEnd;
    }
    return false;
  }

 private:
  // Page by page. Before each page the seam around its first byte is searched, so a match that
  // crosses into the page (from the previous page or region) is counted before the page's own
  // matches. An unaligned base starts with the rest of its page; its seam lies before the start
  // and is empty.
  //
  // A seam reaches back only into memory that was itself taken, and forward only to the region's
  // end (a match running on into the next region is met by that region's first seam). So no read
  // ever touches a page that was skipped: a guard page just below a thread's committed stack
  // would otherwise lose its guard, and the stack could no longer grow.
  bool ScanRegion(uintptr_t base, uintptr_t regionEnd, uintptr_t* address) {
    const uintptr_t reach = pattern_.size() - 1;
    uintptr_t page = base;
    while (page < regionEnd) {
      const uintptr_t pageEnd = page + std::min(regionEnd - page, kPageSize - page % kPageSize);
      const uintptr_t seamBegin = page - std::min(reach, page - readableFrom_);
      const uintptr_t seamEnd = page + std::min(reach, regionEnd - page);
      if (SearchWindow(seamBegin, seamEnd, address)) return true;
      if (SearchWindow(page, pageEnd, address)) return true;
      page = pageEnd;
    }
    return false;
  }

  // Reads [begin, end) and counts every match in it, overlapping ones included. A failed read
  // skips the window: the memory changed or is unreadable, and the walk goes on.
  bool SearchWindow(uintptr_t begin, uintptr_t end, uintptr_t* address) {
    const size_t length = end - begin;
    if (length < pattern_.size()) return false;
    SIZE_T read = 0;
    if (!ReadProcessMemory(process_, reinterpret_cast<LPCVOID>(begin), buffer_.data(), length, &read) ||
        read != length) {
      return false;
    }
    int from = 0;
    int offset = 0;
    while (MatchPattern(pattern_, buffer_.data() + from, static_cast<int>(length) - from, shifts_, &offset)) {
      const uintptr_t match = begin + static_cast<uintptr_t>(from + offset);
      if (Count(match)) {
        *address = match;
        return true;
      }
      from += offset + 1;
    }
    return false;
  }

  // Windows are visited in ascending order of their first byte, so a match not above the last
  // one counted was already counted. Only patterns longer than a page can be seen twice (by two
  // seams), but the guard costs nothing and keeps the count exact for any length.
  bool Count(uintptr_t match) {
    if (counted_ && match <= lastCounted_) return false;
    counted_ = true;
    lastCounted_ = match;
    return ++matches_ == occurrence_;
  }

  HANDLE process_;
  const Pattern& pattern_;
  const std::array<int32_t, 256> shifts_;
  const unsigned occurrence_;
  const uintptr_t start_;
  const uintptr_t end_;
  std::vector<uint8_t> buffer_;
  // Where the unbroken run of taken regions that holds the current one begins.
  uintptr_t readableFrom_ = 0;
  unsigned matches_ = 0;
  bool counted_ = false;
  uintptr_t lastCounted_ = 0;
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
