// QXCStringDict loaders: the text-resource file (parsed in place), text-resource content in
// memory, the binary dictionary file, and reloading the last text-resource file.
#include <cstring>
#include <memory>
#include <new>

#include "base/little_endian.h"
#include "text/dictionary_path.h"
#include "text/file_helpers.h"
#include "text/string_dict.h"
#include "text/string_dict_internal.h"
#include "text/text_resource_parser.h"

uint32_t QXCStringDict::FailParse(DictFormatError error, uint32_t entry) {
  formatError_ = error;
  formatErrorEntry_ = entry;
  Release();
  return 0;
}

// The text buffer holds `size` bytes of content; appends CR LF NUL, counts the markers and
// parses the entries in place.
uint32_t QXCStringDict::ParseLoadedText(uint32_t size) {
  std::memcpy(textBuffer_ + size, "\r\n\0\0", 4);
  textSize_ = textCapacity_ = textUsed_ = size;

  const uint32_t markers = TextResourceParser::CountMarkers(textBuffer_, size);
  if (markers == 0) {
    Release();
    return 0;
  }

  entryStorage_ = new StringEntry[markers]();
  entryCapacity_ = markers;
  entries_ = entryStorage_;

  TextResourceParser parser(textBuffer_, size);
  DictText text;
  // Each entry consumes a marker of its own, so the index never outgrows the storage; the bound
  // is kept all the same.
  while (parser.Next(&text) && text.entry < markers) {
    StringEntry& entry = entryStorage_[text.entry];
    switch (text.block) {
      case DictBlock::kEng: entry.eng = text.text, entry.engLength = text.length; break;
      case DictBlock::kChi: entry.chi = text.text, entry.chiLength = text.length; break;
      case DictBlock::kRemark: entry.remark = text.text, entry.remarkLength = text.length; break;
    }
  }
  if (parser.Result() == TextResourceParser::Outcome::kFormatError) {
    return FailParse(parser.FormatError(), parser.Entries());
  }
  count_ = parser.Entries() < markers ? parser.Entries() : markers;
  BuildKeyIndex();
  return count_;
}

uint32_t QXCStringDict::LoadFromTXTFileA(const char* name) {
  formatError_ = DictFormatError::kNone;
  if (!ResolveDictionaryPath(name, path_, kPathCapacity)) return 0;
  const int64_t size = QueryFileSize64(path_);
  if (size <= 0 || size > kMaxFileSize) return 0;  // the previous content stays
  try {
    Release();
    textBuffer_ = new char[static_cast<size_t>(size) + 4];
    textAllocation_ = static_cast<size_t>(size) + 4;
    const int32_t read = ReadFileBytes(path_, textBuffer_, 0, 0, static_cast<uint32_t>(size), 0);
    if (read != size) {  // unreadable, or shrunk since the size query
      Release();
      return 0;
    }
    return ParseLoadedText(static_cast<uint32_t>(size));
  } catch (...) {
    Release();
    return 0;
  }
}

uint32_t QXCStringDict::LoadFromTXTStringA(const char* text) {
  formatError_ = DictFormatError::kNone;
  if (text == nullptr) return 0;
  path_[0] = '\0';
  const size_t length = strnlen(text, static_cast<size_t>(kMaxFileSize) + 1);
  if (length == 0 || length > kMaxFileSize) return 0;
  try {
    Release();
    textBuffer_ = new char[length + 4];
    textAllocation_ = length + 4;
    std::memcpy(textBuffer_, text, length);
    return ParseLoadedText(static_cast<uint32_t>(length));
  } catch (...) {
    Release();
    return 0;
  }
}

// Binary layout: format word 1, entry count N, N records of six little-endian words (text
// offsets into the blob, then lengths), then the text blob. The records are parsed field by
// field so the loader works with 64-bit pointers too, and any offset or length reaching outside
// the blob rejects the file.
uint32_t QXCStringDict::LoadFromBINFileA(const char* name) {
  formatError_ = DictFormatError::kNone;
  if (!ResolveDictionaryPath(name, path_, kPathCapacity)) return 0;
  Release();
  try {
    const int64_t size = QueryFileSize64(path_);
    if (size <= 8 || size > kMaxFileSize) return 0;
    uint8_t header[8];
    if (ReadFileBytes(path_, header, 0, 0, 8, 0) != 8 || ReadLittleEndian32(header) != 1) return 0;
    const uint64_t count = ReadLittleEndian32(header + 4);
    const uint64_t tableEnd = 8 + 24 * count;
    if (count == 0 || tableEnd > static_cast<uint64_t>(size)) return 0;
    const uint32_t blobSize = static_cast<uint32_t>(size - tableEnd);

    std::unique_ptr<uint8_t[]> table(new uint8_t[24 * count]);
    if (ReadFileBytes(path_, table.get(), 8, 0, static_cast<uint32_t>(24 * count), 0) !=
        static_cast<int32_t>(24 * count)) {
      return 0;
    }
    textBuffer_ = new char[static_cast<size_t>(size) + 4]();
    textAllocation_ = static_cast<size_t>(size) + 4;
    if (ReadFileBytes(path_, textBuffer_, static_cast<uint32_t>(tableEnd), 0, blobSize, 0) !=
        static_cast<int32_t>(blobSize)) {
      Release();
      return 0;
    }

    entryStorage_ = new StringEntry[count]();
    entryCapacity_ = static_cast<uint32_t>(count);
    for (uint64_t i = 0; i < count; ++i) {
      const uint8_t* record = table.get() + 24 * i;
      const char** texts[3] = {&entryStorage_[i].eng, &entryStorage_[i].chi, &entryStorage_[i].remark};
      uint32_t* lengths[3] = {&entryStorage_[i].engLength, &entryStorage_[i].chiLength,
                              &entryStorage_[i].remarkLength};
      for (int field = 0; field < 3; ++field) {
        const uint32_t offset = ReadLittleEndian32(record + 4 * field);
        const uint32_t length = ReadLittleEndian32(record + 12 + 4 * field);
        if (offset > blobSize || length > blobSize - offset) {
          Release();
          return 0;
        }
        // The zero-filled tail behind the blob terminates every text within the buffer.
        *texts[field] = textBuffer_ + offset;
        *lengths[field] = length;
      }
    }
    textSize_ = textCapacity_ = textUsed_ = static_cast<uint32_t>(size);
    entries_ = entryStorage_;
    count_ = static_cast<uint32_t>(count);
    BuildKeyIndex();
    return count_;
  } catch (...) {
    Release();
    return 0;
  }
}

uint32_t QXCStringDict::ReloadTXTFileA() {
  Release();
  char path[kPathCapacity];
  std::memcpy(path, path_, kPathCapacity);
  path[kPathCapacity - 1] = '\0';
  path_[0] = '\0';
  return LoadFromTXTFileA(path);
}
