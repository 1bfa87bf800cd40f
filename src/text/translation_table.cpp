/*
 * Loads a text-resource file into the table by streaming it through TextResourceParser in pieces
 * and builds one record per entry. The ENG text becomes the key, either a string number or a copy
 * of the text. The CHI text is converted to UTF-16 into the pool. The Remark00 length becomes the
 * room, and that text completes the record and pushes it. FindStringNumber binary-searches the
 * records and formats the number as key text only when it meets a text-keyed record.
 */
#include "text/translation_table.h"

#include <cstring>
#include <new>

#include "text/dictionary_path.h"
#include "text/dictionary_search.h"
#include "text/file_reader.h"
#include "text/string_dict.h"
#include "text/utf16_conversion.h"

namespace {

// The file's first `size` bytes, as QXCStringDict reads them: a file that has shrunk since its size
// was taken fails, one that has grown is read no further.
class FileContent : public DictContentSource {
 public:
  // `left_` counts the bytes of the file's first `size` bytes still to be handed out.
  FileContent(FileReader& file, uint64_t size) : file_(file), left_(size) {}

  int32_t Read(char* into, uint32_t room) override {
    if (left_ == 0) return 0;
    const uint32_t count = left_ < room ? static_cast<uint32_t>(left_) : room;
    // A short read means the file shrank or reading failed; -1 makes the parser stop with
    // kReadFailed.
    if (file_.Read(into, count) != static_cast<int32_t>(count)) return -1;
    left_ -= count;
    return static_cast<int32_t>(count);
  }

 private:
  FileReader& file_;
  uint64_t left_;
};

}  // namespace

void TranslationTable::Release() {
  records_.Clear();
  pool_.Clear();
}

TranslationTable::Record TranslationTable::KeyRecord(const char* eng) {
  Record record{};
  // The key is value-initialised, so `keyIsText` stays 0 when the key parses as a number.
  if (ParseStringNumberKey(eng, &record.key.number)) return record;
  const size_t length = std::strlen(eng);
  // The key text is copied into the pool because a parser text lives only until the next call of
  // Next.
  char* text = static_cast<char*>(pool_.Allocate(length + 1, 1));
  std::memcpy(text, eng, length + 1);
  record.key.text = text;
  record.keyIsText = 1;
  return record;
}

uint32_t TranslationTable::LoadFromTXTFileA(const char* name, DictTextVisitor* visitor) {
  char path[QXCStringDict::kPathCapacity];
  if (!ResolveDictionaryPath(name, path, sizeof path)) return 0;
  FileReader file;
  if (!file.Open(path)) return 0;
  const int64_t size = file.Size();
  // These checks come before Load calls Release, which is why a refused file keeps the previous
  // content.
  if (size <= 0 || size > QXCStringDict::kMaxFileSize) return 0;  // the previous content stays
  FileContent content(file, static_cast<uint64_t>(size));
  return Load(content, kPieceSize, visitor);
}

uint32_t TranslationTable::Load(DictContentSource& content, uint32_t pieceSize, DictTextVisitor* visitor) {
  try {
    Release();
    TextResourceParser parser(content, pieceSize);
    Record record{};
    DictText text;
    while (parser.Next(&text)) {
      switch (text.block) {
        case DictBlock::kEng:
          // Replacing the whole record leaves `units` null and `unitCount` 0 when this entry's CHI
          // text does not convert.
          record = KeyRecord(text.text);
          break;
        case DictBlock::kChi: {
          if (visitor != nullptr) visitor->Visit(text.text, text.length);
          // The needed count includes the terminator: "ab" needs 3 units.
          const int needed = ConvertUtf8ToUtf16(text.text, nullptr, 0);
          if (needed > 0) {
            char16_t* units = static_cast<char16_t*>(pool_.Allocate(sizeof(char16_t) * needed, alignof(char16_t)));
            if (ConvertUtf8ToUtf16(text.text, units, needed) == needed) {
              record.units = units;
              record.unitCount = static_cast<uint32_t>(needed);
            }
          }
          break;
        }
        case DictBlock::kRemark:
          if (visitor != nullptr) visitor->Visit(text.text, text.length);
          record.room = text.length;
          records_.PushBack(record);
          break;
      }
    }
    // A file with no markers completes the parse but has no entries, so it is refused as well.
    if (parser.Result() != TextResourceParser::Outcome::kComplete || Count() == 0) {
      Release();
      return 0;
    }
    return Count();
  } catch (...) {
    Release();
    return 0;
  }
}

bool TranslationTable::FindStringNumber(uint32_t number, Translation* found) const {
  // The key's text is made only when the search meets a key that is not a string number.
  char key[kStringNumberKeyLength];
  bool keyMade = false;
  bool hit = false;
  const int32_t index = BinarySearch(
      Count(),
      [&](uint32_t i) {
        const Record& record = records_[i];
        // Equal gives 1, a smaller number gives 2 and a larger one gives 3, the same codes that
        // CompareKeyView returns.
        if (!record.keyIsText) return number == record.key.number ? 1 : (number < record.key.number ? 2 : 3);
        if (!keyMade) {
          FormatStringNumberKey(number, key);
          keyMade = true;
        }
        return CompareKeyView({key, sizeof key}, record.key.text);
      },
      &hit);
  if (!hit) return false;
  *found = At(static_cast<uint32_t>(index));
  return true;
}

TranslationTable::Translation TranslationTable::At(uint32_t index) const {
  const Record& record = records_[index];
  return Translation{index, record.units, record.unitCount, record.room};
}
