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
  uint32_t entry;  // zero-based, as the export numbers entries
  FindingSeverity severity;
  const char* kind;  // a stable word for machine-readable output
  std::string message;
};

// Findings in entry order.
std::vector<Finding> CheckDictionary(const QXCStringDict& dict);

// The string number the game fetches instead when a translation may not fit its own room.
constexpr uint32_t kSubstituteStringId = 381208;
