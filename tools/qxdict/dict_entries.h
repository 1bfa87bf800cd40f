// Dictionary entries as the tool reorders and combines them: owned copies of the three texts,
// and the one order the module's binary search needs.
#pragma once
#include <string>
#include <vector>

#include "text/string_dict.h"

struct DictTexts {
  std::string eng, chi, remark;
};

enum class DuplicatePolicy { kRefuse, kKeepFirst, kKeepLast };

std::vector<DictTexts> EntryTexts(const QXCStringDict& dict);
// The first entry with a NUL byte inside one of its texts, or null. Such texts cannot be written:
// the dictionary's editing operations, like most file formats, take them as C strings.
const DictTexts* FindTextWithNul(const std::vector<DictTexts>& entries);
// Sorts into the module's key order (unsigned bytes, a prefix before the longer key), keeping the
// file order among equal keys, then resolves duplicate keys by the policy. With kRefuse nothing
// is removed, and false comes back with the duplicate keys listed once each.
bool SortForLookup(std::vector<DictTexts>* entries, DuplicatePolicy policy, std::vector<std::string>* duplicates);
