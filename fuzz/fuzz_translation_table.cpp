// The module's compact dictionary against the tools' full one on the same content from outside:
// the same acceptance and count, the same entries with the same room and translation, and the same
// answer for the number of every "ID=%08Xh" key present and its neighbours. The content reaches the
// compact one in pieces of a size the input picks, so pieces split it everywhere.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "support/content_in_pieces.h"
#include "text/string_dict.h"
#include "text/translation_table.h"
#include "text/utf16_conversion.h"

namespace {

std::u16string Converted(const char* text) {
  std::u16string units(static_cast<size_t>(ConvertUtf8ToUtf16(text, nullptr, 0)), u'\0');
  if (!units.empty()) ConvertUtf8ToUtf16(text, &units[0], static_cast<int>(units.size()));
  return units;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The full dictionary reads content in memory up to its first NUL; the compact one gets the same.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string content = text.c_str();
  QXCStringDict dict;
  const uint32_t count = dict.LoadFromTXTStringA(content.c_str());
  ContentInPieces pieces(content);
  TranslationTable table;
  if (table.Load(pieces, 1 + static_cast<uint32_t>(size % 67)) != count || table.Count() != count) __builtin_trap();

  for (uint32_t i = 0; i < count; ++i) {
    const StringEntry& entry = dict.Entries()[i];
    const TranslationTable::Translation translation = table.At(i);
    if (translation.room != entry.remarkLength ||
        std::u16string(translation.units, translation.unitCount) != Converted(entry.chi)) {
      __builtin_trap();
    }
    unsigned number;
    if (std::sscanf(entry.eng, "ID=%8X", &number) != 1) continue;
    for (uint32_t n : {number - 1, number, number + 1}) {
      char key[16];
      std::snprintf(key, sizeof key, "ID=%08Xh", n);
      const StringEntry* expected = dict.FindEntryA(key);
      TranslationTable::Translation found;
      const bool hit = table.FindStringNumber(n, &found);
      if (hit != (expected != nullptr) || (hit && found.index != static_cast<uint32_t>(expected - dict.Entries()))) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
