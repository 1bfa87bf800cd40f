// qxdict get: an entry's three texts, found the way the game finds them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "command_line.h"
#include "commands.h"
#include "text/string_dict.h"

namespace {

// The command needs at least two operands, the file and one ID, and has no upper limit.
const CommandSpec kSpec = {
    "get",
    "FILE ID...",
    "Prints the ENG, CHI and Remark00 texts of the entries for the given string numbers.\n"
    "An ID is a string number in decimal (381208), in hexadecimal with 0x or a trailing h\n"
    "(0x5D118, 5D118h), or a full key (ID=0005D118h). Entries are found with the module's\n"
    "own binary search; an entry present in the file but out of its reach is named as such.\n"
    "Exit status 1 when any ID has no entry the game would use.\n",
    {},
    2,
    SIZE_MAX};

// The key the game builds for a string number, or the full key as given. Empty when unreadable.
std::string KeyForId(const std::string& id) {
  // A full key is passed on unchecked, and the lookup decides whether it exists.
  if (id.compare(0, 3, "ID=") == 0) return id;
  std::string digits = id;
  int base = 10;
  // "0x" needs at least one digit after it, and a trailing "h" needs one before it. For example,
  // "5D118h" and "381208" both become "ID=0005D118h".
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.erase(0, 2);
    base = 16;
  } else if (digits.size() > 1 && (digits.back() == 'h' || digits.back() == 'H')) {
    digits.pop_back();
    base = 16;
  }
  // Ten digits are enough for 4294967295; larger values are caught after the conversion.
  if (digits.empty() || digits.size() > 10) return std::string();
  for (const char c : digits) {
    // Each character is checked first because strtoull would also accept leading spaces and a
    // sign.
    const bool ok = base == 10 ? (c >= '0' && c <= '9') : std::strchr("0123456789abcdefABCDEF", c) != nullptr;
    if (!ok) return std::string();
  }
  const unsigned long long number = std::strtoull(digits.c_str(), nullptr, base);
  if (number > 0xFFFFFFFFull) return std::string();
  char key[16];
  std::snprintf(key, sizeof key, "ID=%08Xh", static_cast<unsigned>(number));
  return key;
}

// The text is written raw by its length, so its bytes never pass through a format string.
void PrintText(const char* label, const char* text, uint32_t length) {
  PrintOut("%s: ", label);
  WriteStandardOutput(text, length);
  PrintOut("\n");
}

}  // namespace

int RunGetCommand(const CommandArguments& argv) {
  Arguments arguments;
  const ParseOutcome parsed = ParseArguments(kSpec, argv, &arguments);
  if (!parsed.run) return parsed.status;
  const std::string& input = arguments.operands[0];
  QXCStringDict dict;
  if (!LoadInputDict(kSpec, input, &dict)) return 1;

  int status = 0;
  for (size_t i = 1; i < arguments.operands.size(); ++i) {
    const std::string& id = arguments.operands[i];
    const std::string key = KeyForId(id);
    if (key.empty()) {
      // Status becomes ReportFailure's result and is never reset, so one failed ID fails the whole
      // run while the other IDs still print.
      status = ReportFailure(kSpec, id + ": not a string number or key");
      continue;
    }
    const StringEntry* entry = dict.FindEntryA(key.c_str());
    if (entry == nullptr) {
      // A linear look tells a missing entry from one the binary search cannot reach.
      uint32_t at = 0;
      while (at < dict.Count() && CompareKey(key.c_str(), dict.Entries()[at].eng) != 1) ++at;
      status = ReportFailure(kSpec, at < dict.Count() ? key + ": at entry " + std::to_string(at) +
                                                            ", but out of the module's reach (the file is out of order)"
                                                      : key + ": no entry");
      continue;
    }
    // The entry number is the pointer's distance from the start of the loaded entry array.
    PrintOut("%s (entry %u)\n", key.c_str(), static_cast<unsigned>(entry - dict.Entries()));
    PrintText("ENG", entry->eng, entry->engLength);
    PrintText("CHI", entry->chi, entry->chiLength);
    PrintText("Remark00", entry->remark, entry->remarkLength);
  }
  return status;
}
