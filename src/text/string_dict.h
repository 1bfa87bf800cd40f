// QXCStringDict: the translation dictionary. Keys are the ENG texts ("ID=%08Xh" in this game),
// values the CHI (translation) and Remark00 texts, all UTF-8. Loaded once at start-up from the
// text-resource file and read by the game text hooks; the editing and export operations serve
// the tools.
//
// Entries point into the dictionary's own text buffer. Lookups are binary searches, so a file
// must list its entries in ascending key order (unsigned bytewise, a prefix before the longer
// text); the loaders neither sort nor check that order.
#pragma once
#include <cstddef>
#include <cstdint>

#include "text/file_helpers.h"

struct StringEntry {
  const char* eng;  // the key
  const char* chi;  // the translation
  const char* remark;
  uint32_t engLength;  // bytes, without the terminator
  uint32_t chiLength;
  uint32_t remarkLength;
};

// Why the last text-resource parse failed. The running module never shows these; tools do.
enum class DictFormatError {
  kNone = 0,
  kEngStartMissing,
  kEngEndMissing,
  kChiStartMissing,
  kChiEndMissing,
  kRemarkStartMissing,
  kRemarkEndMissing,
};

// The loader's own message for a format error (UTF-8, "%d" for the entry index), and a gloss.
const char* DictFormatErrorMessage(DictFormatError error);
const char* DictFormatErrorGloss(DictFormatError error);

class QXCStringDict {
 public:
  static constexpr uint32_t kMaxFileSize = 200000000;
  static constexpr size_t kPathCapacity = 260;

  QXCStringDict();
  ~QXCStringDict();
  QXCStringDict(const QXCStringDict&) = delete;
  QXCStringDict& operator=(const QXCStringDict&) = delete;

  // Loaders: the number of entries loaded, or 0 on failure.
  uint32_t LoadFromTXTFileA(const char* name);
  uint32_t LoadFromTXTStringA(const char* text);
  uint32_t LoadFromBINFileA(const char* name);

  // Lookups (binary search over the ENG texts).
  const StringEntry* FindEntryA(const char* key) const;
  // The entry of a game string number, keyed "ID=%08Xh": exactly FindEntryA's result for that key,
  // sorted table or not, without formatting the key through a general-purpose formatter.
  const StringEntry* FindStringNumber(uint32_t number) const;

  // Export.
  int32_t SaveToTXTFileA(const char* path) const;

  // Read access for the glyph pre-load and the tools.
  uint32_t Count() const { return count_; }
  const StringEntry* Entries() const { return entries_; }
  uint32_t TextSize() const { return textSize_; }
  const char* TextBuffer() const { return textBuffer_; }
  DictFormatError LastFormatError() const { return formatError_; }
  uint32_t LastFormatErrorEntry() const { return formatErrorEntry_; }

 private:
  // The dictionary's tests reach what neither the module nor the tools use (below) through this.
  friend struct StringDictPeer;

  // Reloading, the lookups by index, by code and piece by piece, editing, and the bookkeeping of
  // the buffers: nothing outside the class calls them.
  uint32_t ReloadTXTFileA();
  int32_t FindIndexA(const char* key) const;
  const StringEntry* FindEntryByCode(uint32_t code) const;
  int TranslateNextA(const char* piece, char* output, uint32_t outputSize);
  const StringEntry* AddEntryA(const char* eng, const char* chi, const char* remark);
  uint32_t InsertEntry(uint32_t position);
  int SetENGTextA(uint32_t index, const char* text);
  int SetCHITextA(uint32_t index, const char* text);
  int SetRemarkTextA(uint32_t index, const char* text);
  const char* Path() const { return path_; }
  uint32_t TextCapacity() const { return textCapacity_; }
  uint32_t TextUsed() const { return textUsed_; }
  uint32_t EntryCapacity() const { return entryCapacity_; }

  enum class TextField { kEng, kChi, kRemark };

  void Release();
  uint32_t ParseLoadedText(uint32_t size);
  uint32_t FailParse(DictFormatError error, uint32_t entry);
  int32_t SearchIndex(const char* key, size_t keyLength, bool* found) const;
  void GrowEntryStorage();
  void GrowTextBuffer(uint32_t newCapacity, const char** keepValid[], size_t keepCount);
  int SetText(TextField field, uint32_t index, const char* text);
  void BuildKeyIndex();
  void DropKeyIndex();

  char path_[kPathCapacity];
  char* textBuffer_;
  uint32_t textSize_;
  size_t textAllocation_;  // bytes actually allocated for textBuffer_ (capacity + slack)
  StringEntry* entryStorage_;
  uint32_t textCapacity_;
  uint32_t textUsed_;
  uint32_t entryCapacity_;
  const char* engCursor_;
  const char* chiCursor_;
  uint32_t count_;
  StringEntry* entries_;  // null until a load succeeded; otherwise entryStorage_
  // The first bytes of every key, 16 to an entry, in entry order: the binary search probes
  // this compact copy instead of texts spread over the whole file, and so misses the cache about
  // once a step instead of twice. Built by the loaders, dropped by any edit (lookups then fall
  // back to the texts). Purely a speed-up: the probes and results are those of the plain search.
  struct KeySlot {
    unsigned char bytes[16];  // the key, zero-padded; bytes[15] == 1 marks a key too long for it
  };
  KeySlot* keyIndex_;
  DictFormatError formatError_;
  uint32_t formatErrorEntry_;
};

// Key order, shared by the lookups, the insertion and the tools' checks.
// 1: equal; 2: key smaller; 3: key greater (unsigned bytes, the terminator included).
int CompareKey(const char* key, const char* text);
