// QXCStringDict loaders: the text-resource file (parsed in place), text-resource content in
// memory, the binary dictionary file, and reloading the last text-resource file.
#include <cstring>
#include <memory>
#include <new>

#include "base/little_endian.h"
#include "text/file_helpers.h"
#include "text/string_dict.h"
#include "text/string_dict_internal.h"

namespace {

constexpr char kMarker[] = "\r\nqadmo_res_No.";
constexpr size_t kMarkerLength = 15;

// The next entry marker at or after `from`: the marker keyword after a line end, or as the very
// first bytes of the content. Files the export writes start with a header line, but a file that
// a person writes may start with its first entry, and that entry must not be skipped. Returns
// the position just past the marker, where the search for the entry's blocks begins; null when
// there is none.
const char* FindMarker(const char* content, const char* from, const char* end) {
  constexpr size_t kKeywordLength = kMarkerLength - 2;  // without the line end
  if (from == content && static_cast<size_t>(end - content) >= kKeywordLength &&
      std::memcmp(content, kMarker + 2, kKeywordLength) == 0) {
    return content + kKeywordLength;
  }
  const char* hit = FindBytes(from, end, kMarker, kMarkerLength);
  return hit == nullptr ? nullptr : hit + kMarkerLength;
}

struct BlockKeywords {
  const char* start;
  size_t startLength;
  const char* end;
  size_t endLength;
  DictFormatError startMissing;
  DictFormatError endMissing;
};

constexpr BlockKeywords kEngBlock = {"qadmo_res_ENG_Start\r\n", 21, "qadmo_res_ENG_End\r\n", 19,
                                     DictFormatError::kEngStartMissing, DictFormatError::kEngEndMissing};
constexpr BlockKeywords kChiBlock = {"qadmo_res_CHI_Start\r\n", 21, "qadmo_res_CHI_End\r\n", 19,
                                     DictFormatError::kChiStartMissing, DictFormatError::kChiEndMissing};
constexpr BlockKeywords kRemarkBlock = {"qadmo_res_Remark00_Start\r\n", 26, "qadmo_res_Remark00_End\r\n", 24,
                                        DictFormatError::kRemarkStartMissing, DictFormatError::kRemarkEndMissing};

// Finds one block from `from`, terminates its text in place and moves `from` one byte past the
// start of the End keyword. The CR LF before the End keyword is not part of the text; a text
// that lacks it keeps all of its bytes and is terminated on the End keyword's first byte, so
// nothing outside the block changes.
DictFormatError ParseBlock(const BlockKeywords& block, char** from, char* end, const char** text,
                           uint32_t* length) {
  char* start = const_cast<char*>(FindBytes(*from, end, block.start, block.startLength));
  if (start == nullptr) return block.startMissing;
  char* begin = start + block.startLength;
  char* endKeyword = const_cast<char*>(FindBytes(start, end, block.end, block.endLength));
  if (endKeyword == nullptr) return block.endMissing;

  const size_t distance = static_cast<size_t>(endKeyword - begin);
  const bool crlfBefore = distance >= 2 && endKeyword[-2] == '\r' && endKeyword[-1] == '\n';
  const size_t textLength = crlfBefore ? distance - 2 : distance;
  begin[textLength] = '\0';
  *text = begin;
  *length = static_cast<uint32_t>(textLength);
  *from = endKeyword + 1;
  return DictFormatError::kNone;
}

}  // namespace

// A name with a separator is taken as it is; a bare name is resolved against the current
// directory. A path that does not fit the 260-character field is refused rather than cut,
// since a cut path would name another file.
bool QXCStringDict::ResolvePath(const char* name) {
  if (name == nullptr) return false;
  const size_t nameLength = std::strlen(name);
  if (std::strchr(name, kPathSeparator) != nullptr) {
    if (nameLength >= kPathCapacity) return false;
    std::memcpy(path_, name, nameLength + 1);
    return true;
  }
  char folder[kPathCapacity + 1];
  if (!GetCurrentFolder(folder, sizeof folder)) return false;
  size_t folderLength = std::strlen(folder);
  if (folderLength > 0 && folder[folderLength - 1] == kPathSeparator) --folderLength;
  if (folderLength + 1 + nameLength >= kPathCapacity) return false;
  std::memcpy(path_, folder, folderLength);
  path_[folderLength] = kPathSeparator;
  std::memcpy(path_ + folderLength + 1, name, nameLength + 1);
  return true;
}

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
  char* const end = textBuffer_ + size + 2;

  uint32_t markers = 0;
  for (const char* next = textBuffer_; (next = FindMarker(textBuffer_, next, end)) != nullptr;) ++markers;
  if (markers == 0) {
    Release();
    return 0;
  }

  entryStorage_ = new StringEntry[markers]();
  entryCapacity_ = markers;
  entries_ = entryStorage_;

  char* position = textBuffer_;
  uint32_t index = 0;
  // Each entry consumes a marker of its own, so the index never outgrows the storage; the
  // bound is kept all the same.
  while (index < markers) {
    const char* marker = FindMarker(textBuffer_, position, end);
    if (marker == nullptr) break;
    position = const_cast<char*>(marker);
    StringEntry& entry = entryStorage_[index];
    const struct {
      const BlockKeywords& keywords;
      const char** text;
      uint32_t* length;
    } blocks[] = {{kEngBlock, &entry.eng, &entry.engLength},
                  {kChiBlock, &entry.chi, &entry.chiLength},
                  {kRemarkBlock, &entry.remark, &entry.remarkLength}};
    for (const auto& block : blocks) {
      const DictFormatError error = ParseBlock(block.keywords, &position, end, block.text, block.length);
      if (error != DictFormatError::kNone) return FailParse(error, index);
    }
    ++index;
  }
  count_ = index;
  BuildKeyIndex();
  return index;
}

uint32_t QXCStringDict::LoadFromTXTFileA(const char* name) {
  formatError_ = DictFormatError::kNone;
  if (!ResolvePath(name)) return 0;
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
  if (!ResolvePath(name)) return 0;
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
