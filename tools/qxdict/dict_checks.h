// The faults a translator must see before shipping a dictionary: everything that makes the module
// show the game's own text, a wrong text, or "?" instead of the translation, found on the
// dictionary exactly as the module's loader left it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "text/string_dict.h"

enum class FindingSeverity { kError, kInformation };

struct Finding {
  static constexpr uint32_t kNoEntry = 0xFFFFFFFFu;
  uint32_t entry;  // zero-based, as the export numbers entries; kNoEntry for a place between entries
  size_t line;     // line of the file, from 1, for findings between entries; otherwise 0
  FindingSeverity severity;
  const char* kind;  // a stable word for machine-readable output
  std::string message;
};

// Findings in entry order, those between entries first. For a dictionary loaded from a
// text-resource file (`textFile`), the bytes between the entries are searched for entries the
// loader skipped; `path` names the file in the commands a finding suggests.
std::vector<Finding> CheckDictionary(const QXCStringDict& dict, bool textFile, const std::string& path);

// What a translation needs and has of the game's room: UTF-16 units with the terminator, and the
// room, which is the Remark00 text's length in bytes. A translation that needs at least the room
// is shown in the room of a longer string the game fetches instead.
struct RoomUse {
  uint32_t units;
  uint32_t room;
  bool Fits() const { return units < room; }
};
RoomUse RoomOf(const StringEntry& entry);
