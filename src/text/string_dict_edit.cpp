// QXCStringDict editing: new and replaced texts are appended to the used part of the text
// buffer (each followed by its terminator and three spare bytes); when the buffer moves, every
// pointer into it moves along.
#include <cstring>
#include <new>

#include "text/string_dict.h"
#include "text/string_dict_internal.h"

namespace {

constexpr uint32_t kEntryGrowth = 10000;

const StringEntry kBlankEntry = {kDictEmptyText, kDictEmptyText, kDictEmptyText, 0, 0, 0};

uint32_t CheckedCapacity(uint64_t capacity) {
  if (capacity > 0xFFFFFFF0u) throw std::bad_alloc();
  return static_cast<uint32_t>(capacity);
}

}  // namespace

void QXCStringDict::GrowEntryStorage() {
  if (static_cast<uint64_t>(count_) + 2 < entryCapacity_) return;
  const uint32_t capacity = CheckedCapacity(static_cast<uint64_t>(entryCapacity_) + kEntryGrowth);
  StringEntry* storage = new StringEntry[capacity]();
  if (count_ > 0) std::memcpy(storage, entries_, sizeof(StringEntry) * count_);
  delete[] entryStorage_;
  entryStorage_ = entries_ = storage;
  entryCapacity_ = capacity;
}

// Moves the buffer to a larger one. Only pointers that lie inside the old buffer are moved:
// blank entries and idle cursors point at the constant empty text and must stay there. The
// caller's own arguments may point into the buffer as well (copying one entry's text to
// another); they are listed in keepValid and moved the same way.
void QXCStringDict::GrowTextBuffer(uint32_t newCapacity, const char** keepValid[], size_t keepCount) {
  char* buffer = new char[newCapacity]();
  const char* oldBegin = textBuffer_;
  const char* oldEnd = textBuffer_ + textAllocation_;
  if (textBuffer_ != nullptr) std::memcpy(buffer, textBuffer_, textAllocation_ < newCapacity ? textAllocation_ : newCapacity);
  auto rebase = [&](const char*& pointer) {
    if (pointer != nullptr && pointer >= oldBegin && pointer < oldEnd) pointer = buffer + (pointer - oldBegin);
  };
  for (uint32_t i = 0; i < count_; ++i) {
    rebase(entries_[i].eng);
    rebase(entries_[i].chi);
    rebase(entries_[i].remark);
  }
  rebase(engCursor_);
  rebase(chiCursor_);
  for (size_t i = 0; i < keepCount; ++i) rebase(*keepValid[i]);
  delete[] textBuffer_;
  textBuffer_ = buffer;
  textAllocation_ = newCapacity;
  textCapacity_ = newCapacity;
}

const StringEntry* QXCStringDict::AddEntryA(const char* eng, const char* chi, const char* remark) {
  if (eng == nullptr) return nullptr;
  try {
    const uint32_t n = static_cast<uint32_t>(std::strlen(eng));
    if (chi == nullptr) chi = eng;
    if (remark == nullptr) remark = eng;
    const uint32_t a = static_cast<uint32_t>(std::strlen(chi));
    const uint32_t b = static_cast<uint32_t>(std::strlen(remark));

    const uint64_t needed = static_cast<uint64_t>(textUsed_) + n + a + b + 12;
    if (needed >= textCapacity_) {
      const char** arguments[] = {&eng, &chi, &remark};
      GrowTextBuffer(CheckedCapacity(static_cast<uint64_t>(textCapacity_) + n + a + b + 1048588), arguments, 3);
    }
    GrowEntryStorage();

    char* slot = textBuffer_ + textUsed_;
    std::memmove(slot, eng, n + 1);
    uint32_t keyLength = 0;
    char* key = TrimSpaces(slot, 0, &keyLength);

    bool found = false;
    const int32_t position = SearchIndex(key, keyLength, &found);
    if (found) return &entries_[position];  // the copy beyond the used part is simply dropped

    DropKeyIndex();
    std::memmove(&entries_[position + 1], &entries_[position], sizeof(StringEntry) * (count_ - position));
    StringEntry& entry = entries_[position];
    entry.eng = key;
    entry.engLength = keyLength;
    char* chiText = key + keyLength + 4;
    std::memmove(chiText, chi, a + 1);
    entry.chi = chiText;
    entry.chiLength = a;
    char* remarkText = key + keyLength + a + 8;
    std::memmove(remarkText, remark, b + 1);
    entry.remark = remarkText;
    entry.remarkLength = b;

    textUsed_ = static_cast<uint32_t>(key - textBuffer_) + keyLength + a + b + 12;
    textSize_ = textUsed_;
    ++count_;
    return &entries_[position];
  } catch (...) {
    return nullptr;
  }
}

uint32_t QXCStringDict::InsertEntry(uint32_t position) {
  try {
    GrowEntryStorage();
  } catch (...) {
    return count_;
  }
  DropKeyIndex();
  if (position < count_) {
    std::memmove(&entries_[position + 1], &entries_[position], sizeof(StringEntry) * (count_ - position));
    entries_[position] = kBlankEntry;
  } else {
    entries_[count_] = kBlankEntry;
  }
  return ++count_;
}

int QXCStringDict::SetENGTextA(uint32_t index, const char* text) { return SetText(TextField::kEng, index, text); }
int QXCStringDict::SetCHITextA(uint32_t index, const char* text) { return SetText(TextField::kChi, index, text); }
int QXCStringDict::SetRemarkTextA(uint32_t index, const char* text) {
  return SetText(TextField::kRemark, index, text);
}

// Returns 1 when the text was set. A dictionary without entries has nothing to set (0), and a
// failed allocation changes nothing (0).
int QXCStringDict::SetText(TextField field, uint32_t index, const char* text) {
  if (count_ == 0) return 0;
  if (index >= count_) index = count_ - 1;
  if (text == nullptr) text = kDictEmptyText;
  const uint32_t length = static_cast<uint32_t>(std::strlen(text));

  if (field == TextField::kEng) DropKeyIndex();
  StringEntry& entry = entries_[index];
  const char** pointer = field == TextField::kEng ? &entry.eng : field == TextField::kChi ? &entry.chi : &entry.remark;
  uint32_t* fieldLength =
      field == TextField::kEng ? &entry.engLength : field == TextField::kChi ? &entry.chiLength : &entry.remarkLength;

  if (length < *fieldLength) {  // shorter: rewritten in place
    std::memmove(const_cast<char*>(*pointer), text, length + 1);
    *fieldLength = length;
    return 1;
  }
  try {
    if (static_cast<uint64_t>(textUsed_) + length + 4 >= textCapacity_) {
      const uint64_t capacity = field == TextField::kEng
                                    ? 2ull * textCapacity_ + length + 4
                                    : static_cast<uint64_t>(textCapacity_) + length + 1048580;
      const char** arguments[] = {&text};
      GrowTextBuffer(CheckedCapacity(capacity), arguments, 1);
    }
  } catch (...) {
    return 0;
  }
  char* destination = textBuffer_ + textUsed_;
  std::memmove(destination, text, length + 1);
  *pointer = destination;
  *fieldLength = length;
  textUsed_ += length + 4;
  textSize_ = textUsed_;
  return 1;
}
