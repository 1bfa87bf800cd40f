#include "text/text_resource_parser.h"

#include <cstring>

namespace {

constexpr char kMarker[] = "\r\nqadmo_res_No.";
constexpr size_t kMarkerLength = 15;
constexpr size_t kMarkerKeywordLength = kMarkerLength - 2;  // without the line end

struct BlockKeywords {
  const char* start;
  size_t startLength;
  const char* end;
  size_t endLength;
  DictFormatError startMissing;
  DictFormatError endMissing;
};

// In block order: ENG, CHI, Remark00.
constexpr BlockKeywords kBlocks[] = {
    {"qadmo_res_ENG_Start\r\n", 21, "qadmo_res_ENG_End\r\n", 19, DictFormatError::kEngStartMissing,
     DictFormatError::kEngEndMissing},
    {"qadmo_res_CHI_Start\r\n", 21, "qadmo_res_CHI_End\r\n", 19, DictFormatError::kChiStartMissing,
     DictFormatError::kChiEndMissing},
    {"qadmo_res_Remark00_Start\r\n", 26, "qadmo_res_Remark00_End\r\n", 24, DictFormatError::kRemarkStartMissing,
     DictFormatError::kRemarkEndMissing},
};

// First occurrence of needle in [from, end), or null. memchr on the needle's first byte that is
// not CR or LF: the keywords all begin "qadmo_res_", far rarer in texts than line ends.
const char* FindBytes(const char* from, const char* end, const char* needle, size_t length) {
  size_t anchor = 0;
  while (anchor + 1 < length && (needle[anchor] == '\r' || needle[anchor] == '\n')) ++anchor;
  const char* first = from + anchor;  // earliest place the anchor byte can be
  while (end - first >= static_cast<ptrdiff_t>(length - anchor)) {
    const void* hit = std::memchr(first, static_cast<unsigned char>(needle[anchor]),
                                  static_cast<size_t>(end - first) - (length - anchor) + 1);
    if (hit == nullptr) return nullptr;
    const char* candidate = static_cast<const char*>(hit) - anchor;
    if (std::memcmp(candidate, needle, length) == 0) return candidate;
    first = static_cast<const char*>(hit) + 1;
  }
  return nullptr;
}

}  // namespace

TextResourceParser::TextResourceParser(char* content, size_t size)
    : data_(content), heldTo_(size + 2), allRead_(true) {}

TextResourceParser::TextResourceParser(DictContentSource& source, uint32_t pieceSize)
    : source_(&source), pieceSize_(pieceSize == 0 ? 1 : pieceSize) {}

uint32_t TextResourceParser::CountMarkers(const char* content, size_t size) {
  // Searching only, so the in-place parser may take the content as it is.
  TextResourceParser parser(const_cast<char*>(content), size);
  uint32_t markers = 0;
  for (size_t next = 0; (next = parser.FindMarker(next)) != kNowhere;) ++markers;
  return markers;
}

// Another piece after what is held, first dropping what is no longer needed and growing the window
// when the text being parsed fills it. False once the content has ended or reading failed.
bool TextResourceParser::ReadPiece() {
  if (allRead_ || readFailed_) return false;
  const size_t room = static_cast<size_t>(pieceSize_) + 2;  // the CR LF after the content may follow
  if (capacity_ - (heldTo_ - heldFrom_) < room) {
    const size_t dropped = keepFrom_ - heldFrom_;
    const size_t kept = heldTo_ - keepFrom_;
    if (capacity_ - kept < room) {
      const size_t capacity = kept + room > 2 * capacity_ ? kept + room : 2 * capacity_;
      std::unique_ptr<char[]> window(new char[capacity]);
      if (kept > 0) std::memcpy(window.get(), data_ + dropped, kept);
      window_ = std::move(window);
      capacity_ = capacity;
    } else if (kept > 0) {
      std::memmove(window_.get(), data_ + dropped, kept);
    }
    data_ = window_.get();
    heldFrom_ = keepFrom_;
  }
  const int32_t read = source_->Read(data_ + (heldTo_ - heldFrom_), pieceSize_);
  if (read < 0 || static_cast<uint32_t>(read) > pieceSize_) {
    readFailed_ = true;
    return false;
  }
  if (read == 0) {
    std::memcpy(data_ + (heldTo_ - heldFrom_), "\r\n", 2);
    heldTo_ += 2;
    allRead_ = true;
    return true;
  }
  heldTo_ += static_cast<size_t>(read);
  return true;
}

// Whether [from, from + count) is there, reading pieces until it is or the content ends.
bool TextResourceParser::Holds(size_t from, size_t count) {
  while (heldTo_ < from + count) {
    if (!ReadPiece()) return false;
  }
  return true;
}

// The first `needle` at or after `from`, or kNowhere. Each piece read is searched once, from the
// last bytes before it on, so a needle split between two pieces is found where it begins.
size_t TextResourceParser::Find(size_t from, const char* needle, size_t length) {
  size_t searchFrom = from;
  for (;;) {
    if (heldTo_ >= searchFrom + length) {
      const char* hit = FindBytes(At(searchFrom), At(heldTo_), needle, length);
      if (hit != nullptr) return heldFrom_ + static_cast<size_t>(hit - data_);
      searchFrom = heldTo_ - length + 1;
    }
    if (!ReadPiece()) return kNowhere;
  }
}

// The next entry marker at or after `from`: the marker keyword after a line end, or as the very
// first bytes of the content. Files the export writes start with a header line, but a file that a
// person writes may start with its first entry, and that entry must not be skipped. Returns the
// position just past the marker, where the search for the entry's blocks begins.
size_t TextResourceParser::FindMarker(size_t from) {
  if (from == 0 && Holds(0, kMarkerKeywordLength) && std::memcmp(At(0), kMarker + 2, kMarkerKeywordLength) == 0) {
    return kMarkerKeywordLength;
  }
  const size_t hit = Find(from, kMarker, kMarkerLength);
  return hit == kNowhere ? kNowhere : hit + kMarkerLength;
}

bool TextResourceParser::Stop(Outcome outcome, DictFormatError error) {
  outcome_ = readFailed_ ? Outcome::kReadFailed : outcome;
  if (outcome_ == Outcome::kFormatError) formatError_ = error;
  return false;
}

// Each search runs to the end of the content, not to the next marker. The CR LF before an End
// keyword is not part of the text; a text that lacks it keeps all of its bytes and is terminated on
// the End keyword's first byte, so nothing outside the block changes. The search for the next block
// starts one byte past the start of the End keyword.
bool TextResourceParser::Next(DictText* text) {
  if (outcome_ != Outcome::kParsing) return false;
  if (next_ == DictBlock::kEng) {
    keepFrom_ = position_;
    const size_t marker = FindMarker(position_);
    if (marker == kNowhere) return Stop(Outcome::kComplete, DictFormatError::kNone);
    position_ = marker;
  }
  const BlockKeywords& block = kBlocks[static_cast<int>(next_)];
  keepFrom_ = position_;
  const size_t start = Find(position_, block.start, block.startLength);
  if (start == kNowhere) return Stop(Outcome::kFormatError, block.startMissing);
  keepFrom_ = start;
  const size_t begin = start + block.startLength;
  const size_t endKeyword = Find(start, block.end, block.endLength);
  if (endKeyword == kNowhere) return Stop(Outcome::kFormatError, block.endMissing);

  char* const bytes = At(begin);
  const size_t distance = endKeyword - begin;
  const bool crlfBefore = distance >= 2 && bytes[distance - 2] == '\r' && bytes[distance - 1] == '\n';
  const size_t length = crlfBefore ? distance - 2 : distance;
  bytes[length] = '\0';
  position_ = endKeyword + 1;

  *text = DictText{entry_, next_, bytes, static_cast<uint32_t>(length)};
  if (next_ == DictBlock::kRemark) {
    next_ = DictBlock::kEng;
    ++entry_;
  } else {
    next_ = static_cast<DictBlock>(static_cast<int>(next_) + 1);
  }
  return true;
}
