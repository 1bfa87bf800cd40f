// Dictionary text-resource content from outside: loading, then every lookup on what was loaded.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "support/string_dict_peer.h"
#include "text/string_dict.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // cut at the first NUL by the loader
  QXCStringDict dict;
  const uint32_t count = dict.LoadFromTXTStringA(text.c_str());
  if (count != dict.Count()) __builtin_trap();
  char out[16];
  for (uint32_t i = 0; i < count; ++i) {
    const StringEntry& entry = dict.Entries()[i];
    // Lengths and terminators must agree with the buffer: strlen may not run past the length
    // except over embedded NULs, which a NUL-terminated input cannot carry.
    if (std::strlen(entry.eng) != entry.engLength || std::strlen(entry.chi) != entry.chiLength ||
        std::strlen(entry.remark) != entry.remarkLength) {
      __builtin_trap();
    }
    dict.FindEntryA(entry.eng);
    StringDictPeer::FindIndexA(dict, entry.chi);
    StringDictPeer::FindEntryByCode(dict, static_cast<uint32_t>(i) * 2654435761u);
    StringDictPeer::TranslateNextA(dict, entry.remark, out, sizeof out);
  }
  // Editing on top of loaded content must keep every pointer valid. Each edit grows the text
  // buffer by a megabyte, so only some inputs take this path, or the loader gets few runs.
  if (size % 8 != 0) return 0;
  StringDictPeer::AddEntryA(dict, text.substr(0, 8).c_str(), nullptr, "r");
  if (dict.Count() > 0) StringDictPeer::SetCHITextA(dict, 0, text.substr(0, 40).c_str());
  StringDictPeer::InsertEntry(dict, count / 2);
  for (uint32_t i = 0; i < dict.Count(); ++i) {
    const StringEntry& entry = dict.Entries()[i];
    if (std::strlen(entry.chi) < entry.chiLength) __builtin_trap();
  }
  return 0;
}
