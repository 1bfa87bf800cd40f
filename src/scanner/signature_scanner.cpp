#include "scanner/signature_scanner.h"

#include <psapi.h>
#include <wchar.h>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "base/guarded_read.h"
#include "base/memory_region.h"
#include "scanner/anchor_search.h"

namespace SignatureScanner {

namespace {

constexpr uintptr_t kPageSize = 4096;
// Each ReadProcessMemory is a kernel (under Wine: a server) round trip whatever its size, so a
// region is read a mebibyte at a time; reading 32 MiB page by page costs about thirty times as much.
constexpr uintptr_t kLargeReadSize = uintptr_t{1} << 20;
constexpr uintptr_t kSearchEnd = 0x7FFFFFFF;
constexpr DWORD kMaxModules = 1024;
constexpr DWORD kMaxModuleNameChars = 4096;

// One pattern being looked for: its own match count, carried across every window it is shown.
class PatternSearch {
 public:
  PatternSearch(Pattern pattern, unsigned occurrence)
      : pattern_(std::move(pattern)), shifts_(BuildShiftTable(pattern_)), occurrence_(occurrence) {}

  // How far a match reaches past its first byte: the bytes a window needs before a boundary to
  // see the matches that cross it.
  uintptr_t reach() const { return pattern_.size() - 1; }
  bool done() const { return done_; }
  uintptr_t address() const { return address_; }

  // Counts every match lying wholly in data, which holds the memory from `begin` on, overlapping
  // matches included. True once the wanted occurrence is met; its address is then kept.
  bool Search(const uint8_t* data, size_t length, uintptr_t begin) {
    if (done_ || length < pattern_.size()) return done_;
    int from = 0;
    int offset = 0;
    while (MatchPattern(pattern_, data + from, static_cast<int>(length) - from, shifts_, &offset)) {
      if (Met(begin + static_cast<uintptr_t>(from + offset))) return true;
      from += offset + 1;
    }
    return false;
  }

  // Counts a match at `address` if the pattern matches the bytes at `window` (which holds
  // pattern().size() bytes). Windows must come in ascending order, as Search shows them.
  bool Consider(const uint8_t* window, uintptr_t address) {
    return !done_ && PatternMatchesAt(pattern_, window) && Met(address);
  }

  const Pattern& pattern() const { return pattern_; }

 private:
  bool Met(uintptr_t match) {
    if (!Count(match)) return false;
    address_ = match;
    done_ = true;
    return true;
  }

  // Windows are visited in ascending order of their first byte, and a match not above the last
  // one counted was already counted: a page-by-page seam may show a long pattern's match again
  // to the window after it, and the page-by-page walk of a piece whose search in place faulted
  // shows again what was counted before the fault. The guard keeps the count exact.
  bool Count(uintptr_t match) {
    if (counted_ && match <= lastCounted_) return false;
    counted_ = true;
    lastCounted_ = match;
    return ++matches_ == occurrence_;
  }

  Pattern pattern_;
  std::array<int32_t, 256> shifts_;
  unsigned occurrence_;
  unsigned matches_ = 0;
  bool counted_ = false;
  uintptr_t lastCounted_ = 0;
  bool done_ = false;
  uintptr_t address_ = 0;
};

enum class ReadSize { kLarge, kPage };

// One walk of [start, end) for any number of patterns at once. Every pattern meets its matches
// in the order and with the results a walk of its own would give; a pattern whose occurrence is
// met stops being searched, and the walk ends when none is left.
//
// Memory is read a large piece at a time. Where a large read fails (a page decommitted or
// protected since its region was queried), that piece is walked page by page, each page and
// each page seam read on its own, so a partly readable region still yields every page it can.
class MemoryWalk {
 public:
  MemoryWalk(HANDLE process, std::vector<PatternSearch>* searches, uintptr_t start, uintptr_t end, ReadSize size)
      : process_(process), searches_(*searches), start_(start), end_(end) {
    uintptr_t reach = 0;
    for (const PatternSearch& search : searches_) reach = std::max(reach, search.reach());
    // A page and its seam; a large read and the bytes before it that its matches may need.
    const size_t pageWalkSize = std::max<size_t>(kPageSize, 2 * reach);
    if (size == ReadSize::kLarge) {
      buffer_.reset(new (std::nothrow) uint8_t[std::max<size_t>(pageWalkSize, kLargeReadSize + reach)]);
    }
    // Without room for large reads the walk still works, a page at a time.
    largeReads_ = buffer_ != nullptr;
    if (!largeReads_) buffer_.reset(new uint8_t[pageWalkSize]);
    // This process's pieces are searched in place; a piece whose reading faults is walked through
    // ReadProcessMemory, which never faults, like a piece whose large read failed.
    if (largeReads_ && process == GetCurrentProcess()) inPlace_.emplace();
    std::vector<const Pattern*> patterns;
    for (const PatternSearch& search : searches_) patterns.push_back(&search.pattern());
    sharedAnchors_ = patterns.size() > 1 && AnchorSearchAvailable() &&
                     ChooseSharedAnchors(patterns.data(), patterns.size(), &anchors_);
  }

  void Run() {
    uintptr_t regionStart = start_;
    bool previousTaken = false;
    while (regionStart < end_ && !AllDone()) {
      MEMORY_BASIC_INFORMATION info;
      if (VirtualQueryEx(process_, reinterpret_cast<LPCVOID>(regionStart), &info, sizeof(info)) == 0) return;
      const uintptr_t base = std::max(reinterpret_cast<uintptr_t>(info.BaseAddress), regionStart);
      uintptr_t regionEnd = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
      // A region ending at the very top of the address space wraps to 0 in 32 bits.
      if (regionEnd > end_ || regionEnd < base) regionEnd = end_;
      // Every step must move forward; a region that does not is a broken answer, not memory.
      if (regionEnd <= regionStart) return;
      // Reserved, free, guard and no-access memory is never read. Guard pages matter most:
      // touching one would strip its guard and break the stack growth or detection built on it.
      if (IsReadableRegion(info)) {
        if (!previousTaken) readableFrom_ = base;
        ScanRegion(base, regionEnd);
        previousTaken = true;
      } else {
        previousTaken = false;
      }
      regionStart = regionEnd;
    }
  }

 private:
  bool AllDone() const {
    return std::all_of(searches_.begin(), searches_.end(), [](const PatternSearch& s) { return s.done(); });
  }

  // Pieces end on page boundaries, so a piece walked page by page visits exactly the pages (and
  // the seams) that a page-by-page walk of the whole region visits there.
  void ScanRegion(uintptr_t base, uintptr_t regionEnd) {
    if (!largeReads_) {
      for (PatternSearch& search : searches_) ScanPages(&search, base, regionEnd, regionEnd);
      return;
    }
    uintptr_t piece = base;
    while (piece < regionEnd && !AllDone()) {
      const uintptr_t pageStart = piece - piece % kPageSize;
      const uintptr_t pieceEnd = pageStart + std::min(kLargeReadSize, regionEnd - pageStart);
      if (!ScanPiece(piece, pieceEnd)) {
        for (PatternSearch& search : searches_) ScanPages(&search, piece, pieceEnd, regionEnd);
      }
      piece = pieceEnd;
    }
  }

  // How far a window at `at` may reach back: into memory that was itself taken, never further.
  // A guard page just below a thread's committed stack would otherwise lose its guard, and the
  // stack could no longer grow.
  uintptr_t Back(uintptr_t at, uintptr_t reach) const { return std::min(reach, at - readableFrom_); }

  // One read of [piece - back, pieceEnd) for every pattern still looking. Each pattern sees the
  // piece and the bytes before it that its own matches crossing into the piece need, so each
  // match is met in the piece holding its last byte: once, and in ascending order. False when
  // the read failed.
  //
  // In place, a fault ends the search midway through some pattern's window. What the patterns
  // counted until then stays counted, and the page-by-page walk that follows counts only what
  // lies above each pattern's last match (see PatternSearch::Count): together, exactly the
  // matches of one walk.
  bool ScanPiece(uintptr_t piece, uintptr_t pieceEnd) {
    uintptr_t reach = 0;
    for (const PatternSearch& search : searches_) {
      if (!search.done()) reach = std::max(reach, search.reach());
    }
    const uintptr_t begin = piece - Back(piece, reach);
    if (inPlace_ && inPlace_->available()) {
      auto visit = [&] { SearchPiece(reinterpret_cast<const uint8_t*>(begin), begin, piece, pieceEnd); };
      return inPlace_->Run(reinterpret_cast<const void*>(begin), pieceEnd - begin, visit);
    }
    if (!Read(begin, pieceEnd)) return false;
    SearchPiece(buffer_.get(), begin, piece, pieceEnd);
    return true;
  }

  // Every pattern still looking, over a piece held in `data` from `begin` on. Patterns that share
  // two exact bytes are looked for in one pass (searching memory costs more than comparing a
  // window): each window where the shared bytes stand is shown to every pattern whose own window
  // of the piece holds it, in ascending order, as the pattern's own search would meet it. Runs in
  // place under the fault guard: it allocates nothing and leaves every count consistent.
  void SearchPiece(const uint8_t* data, uintptr_t begin, uintptr_t piece, uintptr_t pieceEnd) {
    const auto windowOf = [&](const PatternSearch& search) { return piece - Back(piece, search.reach()) - begin; };
    size_t looking = 0;
    size_t first = pieceEnd - begin;
    size_t shortest = pieceEnd - begin + 1;
    for (const PatternSearch& search : searches_) {
      if (search.done()) continue;
      ++looking;
      first = std::min(first, windowOf(search));
      shortest = std::min(shortest, search.pattern().size());
    }
    if (!sharedAnchors_ || looking < 2) {
      for (PatternSearch& search : searches_) {
        const uintptr_t from = begin + windowOf(search);
        search.Search(data + (from - begin), pieceEnd - from, from);
      }
      return;
    }
    const size_t length = pieceEnd - begin;
    if (length < shortest) return;
    uint32_t candidates[kAnchorBlock];
    size_t next = first;
    while (const size_t count = AnchorCandidates(anchors_, data, next, length - shortest, candidates, &next)) {
      for (size_t i = 0; i < count; ++i) {
        const size_t at = candidates[i];
        for (PatternSearch& search : searches_) {
          if (at >= windowOf(search) && at + search.pattern().size() <= length) search.Consider(data + at, begin + at);
        }
      }
      if (AllDone()) return;
    }
  }

  // Page by page over [from, to) of a region ending at regionEnd. Before each page the
  // seam around its first byte is searched, so a match that crosses into the page (from the
  // previous page or region) is counted before the page's own matches. An unaligned base starts
  // with the rest of its page; its seam lies before the start and is empty. A seam reaches
  // forward only to the region's end: a match running on into the next region is met by that
  // region's first seam.
  void ScanPages(PatternSearch* search, uintptr_t from, uintptr_t to, uintptr_t regionEnd) {
    const uintptr_t reach = search->reach();
    for (uintptr_t page = from; page < to && !search->done();) {
      const uintptr_t pageEnd = page + std::min(to - page, kPageSize - page % kPageSize);
      const uintptr_t seamBegin = page - Back(page, reach);
      const uintptr_t seamEnd = page + std::min(reach, regionEnd - page);
      if (SearchWindow(search, seamBegin, seamEnd)) return;
      if (SearchWindow(search, page, pageEnd)) return;
      page = pageEnd;
    }
  }

  // A failed read skips the window: the memory changed or is unreadable, and the walk goes on.
  bool SearchWindow(PatternSearch* search, uintptr_t begin, uintptr_t end) {
    if (end - begin <= search->reach()) return false;
    return Read(begin, end) && search->Search(buffer_.get(), end - begin, begin);
  }

  bool Read(uintptr_t begin, uintptr_t end) {
    const SIZE_T length = end - begin;
    SIZE_T read = 0;
    return ReadProcessMemory(process_, reinterpret_cast<LPCVOID>(begin), buffer_.get(), length, &read) &&
           read == length;
  }

  HANDLE process_;
  std::vector<PatternSearch>& searches_;
  const uintptr_t start_;
  const uintptr_t end_;
  std::unique_ptr<uint8_t[]> buffer_;
  bool largeReads_ = false;
  std::optional<GuardedRead> inPlace_;
  // The exact bytes every pattern holds at the same two places, when they have such.
  bool sharedAnchors_ = false;
  AnchorBytes anchors_;
  // Where the unbroken run of taken regions that holds the current one begins.
  uintptr_t readableFrom_ = 0;
};

bool Scan(HANDLE process, const char* patternText, unsigned occurrence, uintptr_t start, uintptr_t end,
          uintptr_t* address, ReadSize size) {
  if (address == nullptr) return false;
  *address = 0;
  if (occurrence == 0 || start > end) return false;
  Pattern pattern = ParsePattern(patternText);
  if (pattern.empty()) return false;
  std::vector<PatternSearch> searches;
  searches.emplace_back(std::move(pattern), occurrence);
  MemoryWalk(process, &searches, start, end, size).Run();
  *address = searches.front().address();
  return searches.front().done();
}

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
  return Scan(process, patternText, occurrence, start, end, address, ReadSize::kLarge);
}

bool ScanMemoryPageByPage(HANDLE process, const char* patternText, unsigned occurrence, uintptr_t start,
                          uintptr_t end, uintptr_t* address) {
  return Scan(process, patternText, occurrence, start, end, address, ReadSize::kPage);
}

bool FindSignature(HANDLE process, const char* patternText, uintptr_t* address) {
  return FindSignatures(process, &patternText, 1, address) == 1;
}

size_t FindSignatures(HANDLE process, const char* const* patternTexts, size_t count, uintptr_t* addresses) {
  if (addresses == nullptr) return 0;
  std::fill(addresses, addresses + count, 0);
  if (patternTexts == nullptr) return 0;
  if (process == nullptr) process = GetCurrentProcess();
  const HMODULE module = FindGameModule(process);
  if (module == nullptr) return 0;

  // An invalid pattern is simply not found; the others are still looked for.
  std::vector<PatternSearch> searches;
  std::vector<size_t> rows;
  for (size_t i = 0; i < count; ++i) {
    Pattern pattern = ParsePattern(patternTexts[i]);
    if (pattern.empty()) continue;
    searches.emplace_back(std::move(pattern), 1);
    rows.push_back(i);
  }
  if (searches.empty()) return 0;
  MemoryWalk(process, &searches, reinterpret_cast<uintptr_t>(module), kSearchEnd, ReadSize::kLarge).Run();
  size_t found = 0;
  for (size_t j = 0; j < searches.size(); ++j) {
    if (!searches[j].done()) continue;
    addresses[rows[j]] = searches[j].address();
    ++found;
  }
  return found;
}

}  // namespace SignatureScanner
