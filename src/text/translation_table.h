// The dictionary as the running module keeps it: per entry only what a string fetch needs. That is
// the string number (or, for the rare key that is not "ID=%08Xh", the key's text), the room (the
// Remark00 length in bytes) and the translation, already in the UTF-16 form the fetch writes into
// the game's buffer, with its length. The file's keyword lines and source texts are not kept, and
// the file is read in pieces, never whole: a 32-bit game keeps its address space.
//
// It answers exactly as QXCStringDict loaded from the same file: it accepts and refuses the same
// files, has the same entries in the same order, and a string number finds the entry that
// FindEntryA("ID=%08Xh") finds, sorted file or not, duplicates included, since the binary search
// probes the same entries in the same order (numbers compare as integers, which for such keys is
// the order of their texts). The tools keep QXCStringDict, which keeps everything.
//
// Loaded once, then only read: lookups from any number of threads need no lock.
#pragma once
#include <cstddef>
#include <cstdint>

#include "text/chunked_storage.h"
#include "text/text_resource_parser.h"

// Sees the texts of a file while a TranslationTable reads it.
class DictTextVisitor {
 public:
  // Each CHI and Remark00 text in file order, an entry's CHI text before its Remark00 text. `text`
  // is terminated at `length` (an earlier NUL may sit inside) and lives only during the call. A
  // file can still turn out bad after some of its texts were seen: act on them only once the load
  // succeeded.
  virtual void Visit(const char* text, uint32_t length) noexcept = 0;

 protected:
  ~DictTextVisitor() = default;
};

class TranslationTable {
 public:
  static constexpr uint32_t kPieceSize = 64 * 1024;  // bytes read from the file at a time

  struct Translation {
    uint32_t index;          // the entry's position in the file
    const char16_t* units;   // the translation as the fetch writes it, terminator included
    uint32_t unitCount;      // units with the terminator; 0 when the text did not convert
    uint32_t room;           // the Remark00 text's length in bytes
  };

  TranslationTable() = default;
  TranslationTable(const TranslationTable&) = delete;
  TranslationTable& operator=(const TranslationTable&) = delete;

  // Loads a text-resource file: the number of entries, or 0 when the file is refused. A file that
  // cannot be opened, is empty or larger than QXCStringDict::kMaxFileSize leaves the previous
  // content; any later failure leaves the table empty.
  uint32_t LoadFromTXTFileA(const char* name, DictTextVisitor* visitor = nullptr);
  // Loads text-resource content read from `content`, `pieceSize` bytes at a time (the file loader
  // reads kPieceSize): the number of entries, or 0 with the table left empty.
  uint32_t Load(DictContentSource& content, uint32_t pieceSize, DictTextVisitor* visitor = nullptr);

  // The entry of game string number `number`; false when there is none.
  bool FindStringNumber(uint32_t number, Translation* found) const;
  Translation At(uint32_t index) const;
  uint32_t Count() const { return records_.Size(); }
  // Bytes of memory the table holds.
  size_t BytesHeld() const { return records_.BytesHeld() + pool_.BytesHeld(); }

 private:
  struct Record {
    union {
      uint32_t number;   // the string number of an "ID=%08Xh" key
      const char* text;  // any other key, up to its first NUL (the key order ends there)
    } key;
    const char16_t* units;
    uint32_t room;
    uint32_t unitCount : 31;
    uint32_t keyIsText : 1;
  };

  void Release();
  Record KeyRecord(const char* eng);

  ChunkedArray<Record, 14> records_;  // 256 KiB a chunk in the module
  ChunkPool pool_;  // translations and key texts
};
