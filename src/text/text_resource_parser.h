// The parse of text-resource content: finds each entry's marker and its three blocks between their
// keyword lines, and hands out the texts in file order (ENG, CHI, Remark00 of every entry).
//
// One parse serves both dictionaries. The tools' QXCStringDict keeps the whole file and parses it
// in place. The module's TranslationTable reads the file in pieces and keeps none of it: the parser
// then holds only the text being parsed and one piece, and the results are the same wherever the
// pieces happen to split the content (inside a keyword, a line end or a text).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "text/string_dict.h"

enum class DictBlock { kEng, kChi, kRemark };

struct DictText {
  uint32_t entry;  // zero-based index of the entry the text belongs to
  DictBlock block;
  char* text;       // terminated at `length`; an earlier NUL may sit inside
  uint32_t length;  // bytes, without the terminator
};

// Where content read in pieces comes from.
class DictContentSource {
 public:
  // Up to `room` further bytes into `into`: the number read, 0 once the content has ended, -1 when
  // reading failed.
  virtual int32_t Read(char* into, uint32_t room) = 0;

 protected:
  ~DictContentSource() = default;
};

class TextResourceParser {
 public:
  enum class Outcome { kParsing, kComplete, kFormatError, kReadFailed };

  // Content in memory: `size` bytes followed by CR LF (two more bytes the parser reads). Each text is
  // terminated in place and lives as long as the content.
  TextResourceParser(char* content, size_t size);
  // Content read from `source`, `pieceSize` bytes at a time; the parser adds the CR LF after its
  // end. Each text lives until the next call of Next.
  TextResourceParser(DictContentSource& source, uint32_t pieceSize);
  TextResourceParser(const TextResourceParser&) = delete;
  TextResourceParser& operator=(const TextResourceParser&) = delete;

  // The next text; false once the content has ended or a failure stopped the parse (Result()
  // tells which). Reading in pieces may throw std::bad_alloc.
  bool Next(DictText* text);

  Outcome Result() const { return outcome_; }
  // Entries whose three texts were all handed out.
  uint32_t Entries() const { return entry_; }
  DictFormatError FormatError() const { return formatError_; }
  // Bytes of the window that content read in pieces passes through: the largest text and a piece.
  size_t WindowBytes() const { return capacity_; }

  // The entry markers in content in memory (`size` bytes followed by CR LF): each entry takes one,
  // and one inside a text counts as well.
  static uint32_t CountMarkers(const char* content, size_t size);

 private:
  static constexpr size_t kNowhere = ~static_cast<size_t>(0);

  char* At(size_t position) const { return data_ + (position - heldFrom_); }
  size_t FindMarker(size_t from);
  size_t Find(size_t from, const char* needle, size_t length);
  bool Holds(size_t from, size_t count);
  bool ReadPiece();
  bool Stop(Outcome outcome, DictFormatError error);

  // Positions are offsets into the content. The parser holds [heldFrom_, heldTo_) at data_; when
  // reading in pieces it may drop everything before keepFrom_.
  DictContentSource* source_ = nullptr;
  uint32_t pieceSize_ = 0;
  std::unique_ptr<char[]> window_;
  size_t capacity_ = 0;
  char* data_ = nullptr;
  size_t heldFrom_ = 0;
  size_t heldTo_ = 0;
  size_t keepFrom_ = 0;
  bool allRead_ = false;  // the content has ended and the CR LF after it is held
  bool readFailed_ = false;
  size_t position_ = 0;  // where the next search starts
  uint32_t entry_ = 0;
  DictBlock next_ = DictBlock::kEng;
  Outcome outcome_ = Outcome::kParsing;
  DictFormatError formatError_ = DictFormatError::kNone;
};
