// Dictionary entries as the tool reorders and combines them. A StringEntry is already a view of
// three texts with their lengths, so the commands sort and merge such views into dictionaries
// that stay loaded, and never copy a text: memory stays in proportion to the input files.
#pragma once
#include <string>
#include <vector>

#include "text/string_dict.h"

enum class DuplicatePolicy { kRefuse, kKeepFirst, kKeepLast };

std::vector<StringEntry> EntryViews(const QXCStringDict& dict);

// Owned texts for entries that come from elsewhere (a PO file); EntryViews of them point into it.
struct DictTexts {
  std::string eng, chi, remark;
};
std::vector<StringEntry> EntryViews(const std::vector<DictTexts>& texts);

std::string KeyOf(const StringEntry& entry);
// The module's key order for whole texts: unsigned bytes, a prefix before the longer key.
bool KeyLess(const StringEntry& a, const StringEntry& b);
bool SameKey(const StringEntry& a, const StringEntry& b);

// The first entry with a NUL byte inside one of its texts, or null. Such texts cannot be written:
// a dictionary text ends at its first NUL when the module reads it.
const StringEntry* FindTextWithNul(const std::vector<StringEntry>& entries);
// Sorts into the key order, keeping the file order among equal keys, then resolves duplicate keys
// by the policy. With kRefuse nothing is removed, and false comes back with the duplicate keys
// listed once each.
bool SortForLookup(std::vector<StringEntry>* entries, DuplicatePolicy policy, std::vector<std::string>* duplicates);
