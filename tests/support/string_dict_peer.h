// What QXCStringDict keeps private because neither the module nor the tools call it (reloading,
// the lookups by index, by code and piece by piece, editing, the buffers' bookkeeping), reached
// by the dictionary's tests and fuzzers, which still prove that it behaves.
#pragma once
#include <cstdint>

#include "text/string_dict.h"
#include "text/string_dict_internal.h"

struct StringDictPeer {
  static uint32_t ReloadTXTFileA(QXCStringDict& d) { return d.ReloadTXTFileA(); }
  static int32_t FindIndexA(const QXCStringDict& d, const char* key) { return d.FindIndexA(key); }
  static const StringEntry* FindEntryByCode(const QXCStringDict& d, uint32_t code) { return d.FindEntryByCode(code); }
  static int TranslateNextA(QXCStringDict& d, const char* piece, char* output, uint32_t outputSize) {
    return d.TranslateNextA(piece, output, outputSize);
  }
  static const StringEntry* AddEntryA(QXCStringDict& d, const char* eng, const char* chi, const char* remark) {
    return d.AddEntryA(eng, chi, remark);
  }
  static uint32_t InsertEntry(QXCStringDict& d, uint32_t position) { return d.InsertEntry(position); }
  static int SetENGTextA(QXCStringDict& d, uint32_t index, const char* text) { return d.SetENGTextA(index, text); }
  static int SetCHITextA(QXCStringDict& d, uint32_t index, const char* text) { return d.SetCHITextA(index, text); }
  static int SetRemarkTextA(QXCStringDict& d, uint32_t index, const char* text) {
    return d.SetRemarkTextA(index, text);
  }
  static const char* Path(const QXCStringDict& d) { return d.Path(); }
  static uint32_t TextCapacity(const QXCStringDict& d) { return d.TextCapacity(); }
  static uint32_t TextUsed(const QXCStringDict& d) { return d.TextUsed(); }
  static uint32_t EntryCapacity(const QXCStringDict& d) { return d.EntryCapacity(); }
};
