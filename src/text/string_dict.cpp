// QXCStringDict: construction, release and the loader's format messages.
#include "text/string_dict.h"

#include "text/string_dict_internal.h"

#include <cstring>
#include <new>

const char kDictEmptyText[] = "";

// Maps each format error to the loader's message template, with %d for the entry index. kNone
// gives the empty text, as does a value outside the enumerators.
const char* DictFormatErrorMessage(DictFormatError error) {
  switch (error) {
    case DictFormatError::kNone: return "";
    case DictFormatError::kEngStartMissing: return "没有找到 ENG 段起始关键字，第%d个资源";
    case DictFormatError::kEngEndMissing: return "没有找到 ENG 段结束关键字，第%d个资源";
    case DictFormatError::kChiStartMissing: return "没有找到 CHI 段起始关键字，第%d个资源";
    case DictFormatError::kChiEndMissing: return "没有找到 CHI 段结束关键字，第%d个资源";
    case DictFormatError::kRemarkStartMissing: return "没有找到 Remark00 段起始关键字，第%d个资源";
    case DictFormatError::kRemarkEndMissing: return "没有找到 Remark00 段结束关键字，第%d个资源";
  }
  return "";
}

const char* DictFormatErrorGloss(DictFormatError error) {
  switch (error) {
    case DictFormatError::kNone: return "";
    case DictFormatError::kEngStartMissing: return "the ENG block's start keyword was not found";
    case DictFormatError::kEngEndMissing: return "the ENG block's end keyword was not found";
    case DictFormatError::kChiStartMissing: return "the CHI block's start keyword was not found";
    case DictFormatError::kChiEndMissing: return "the CHI block's end keyword was not found";
    case DictFormatError::kRemarkStartMissing: return "the Remark00 block's start keyword was not found";
    case DictFormatError::kRemarkEndMissing: return "the Remark00 block's end keyword was not found";
  }
  return "";
}

// The cursors start at the constant empty text, not null, and entries_ stays null until a load
// succeeds.
QXCStringDict::QXCStringDict()
    : path_{},
      textBuffer_(nullptr),
      textSize_(0),
      textAllocation_(0),
      entryStorage_(nullptr),
      textCapacity_(0),
      textUsed_(0),
      entryCapacity_(0),
      engCursor_(kDictEmptyText),
      chiCursor_(kDictEmptyText),
      count_(0),
      entries_(nullptr),
      keyIndex_(nullptr),
      formatError_(DictFormatError::kNone),
      formatErrorEntry_(0) {}

QXCStringDict::~QXCStringDict() { Release(); }

// Frees both buffers and the key index and zeroes every size and count, but keeps path_ and the
// format error fields. FailParse can therefore record an error before calling it, and a reload
// still finds its path.
void QXCStringDict::Release() {
  DropKeyIndex();
  delete[] textBuffer_;
  delete[] entryStorage_;
  textBuffer_ = nullptr;
  entryStorage_ = nullptr;
  entries_ = nullptr;
  textAllocation_ = 0;
  textSize_ = textCapacity_ = textUsed_ = 0;
  entryCapacity_ = 0;
  count_ = 0;
  engCursor_ = chiCursor_ = kDictEmptyText;
}

void QXCStringDict::DropKeyIndex() {
  delete[] keyIndex_;
  keyIndex_ = nullptr;
}

void QXCStringDict::BuildKeyIndex() {
  DropKeyIndex();
  if (count_ == 0) return;
  // A failed allocation leaves keyIndex_ null instead of throwing.
  keyIndex_ = new (std::nothrow) KeySlot[count_];
  if (keyIndex_ == nullptr) return;  // lookups simply use the texts
  for (uint32_t i = 0; i < count_; ++i) {
    KeySlot& slot = keyIndex_[i];
    std::memset(slot.bytes, 0, sizeof slot.bytes);
    // The length is bounded at 16 bytes. A 12-byte key such as ID=0000002Ah fills bytes 0 to 11
    // and leaves four zeros. A key of 16 bytes or more leaves the slot all zero except bytes[15],
    // which is set to 1.
    const size_t length = strnlen(entries_[i].eng, sizeof slot.bytes);
    if (length < sizeof slot.bytes) {
      std::memcpy(slot.bytes, entries_[i].eng, length);
    } else {
      slot.bytes[15] = 1;
    }
  }
}
