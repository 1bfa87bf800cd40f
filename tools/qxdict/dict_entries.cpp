/*
 * Builds, compares and reorders StringEntry views for the commands, either over a loaded
 * dictionary or over owned DictTexts. KeyLess and SameKey compare keys byte by byte. SortForLookup
 * relies on them to order entries and group equal keys before choosing one entry per group. The
 * views only point at their texts, so the dictionary or DictTexts vector they come from must
 * outlive them.
 */
#include "dict_entries.h"

#include <algorithm>
#include <cstring>

std::vector<StringEntry> EntryViews(const QXCStringDict& dict) {
  // Copies only the entry structs; the texts stay in the dictionary's own buffer.
  return std::vector<StringEntry>(dict.Entries(), dict.Entries() + dict.Count());
}

std::vector<StringEntry> EntryViews(const std::vector<DictTexts>& texts) {
  std::vector<StringEntry> views;
  views.reserve(texts.size());
  for (const DictTexts& t : texts) {
    // The c_str() pointers stay valid only while `texts` and its strings are left unchanged;
    // growing the vector or editing a string leaves these views dangling.
    views.push_back({t.eng.c_str(), t.chi.c_str(), t.remark.c_str(), static_cast<uint32_t>(t.eng.size()),
                     static_cast<uint32_t>(t.chi.size()), static_cast<uint32_t>(t.remark.size())});
  }
  return views;
}

std::string KeyOf(const StringEntry& entry) { return std::string(entry.eng, entry.engLength); }

bool KeyLess(const StringEntry& a, const StringEntry& b) {
  // Compares only the shared prefix, then the lengths: "ID=1" against "ID=12" gives memcmp 0 over
  // 4 bytes, so the shorter key sorts first.
  const int order = std::memcmp(a.eng, b.eng, std::min(a.engLength, b.engLength));
  return order != 0 ? order < 0 : a.engLength < b.engLength;
}

bool SameKey(const StringEntry& a, const StringEntry& b) {
  return a.engLength == b.engLength && std::memcmp(a.eng, b.eng, a.engLength) == 0;
}

const StringEntry* FindTextWithNul(const std::vector<StringEntry>& entries) {
  for (const StringEntry& entry : entries) {
    if (std::memchr(entry.eng, 0, entry.engLength) != nullptr || std::memchr(entry.chi, 0, entry.chiLength) != nullptr ||
        std::memchr(entry.remark, 0, entry.remarkLength) != nullptr) {
      return &entry;
    }
  }
  return nullptr;
}

bool SortForLookup(std::vector<StringEntry>* entries, DuplicatePolicy policy, std::vector<std::string>* duplicates) {
  // Stable, so equal keys keep their file order, which kKeepFirst and kKeepLast depend on.
  std::stable_sort(entries->begin(), entries->end(), KeyLess);
  std::vector<std::pair<size_t, size_t>> groups;  // runs of equal keys: [first, end)
  for (size_t i = 0; i < entries->size();) {
    size_t end = i + 1;
    while (end < entries->size() && SameKey((*entries)[end], (*entries)[i])) ++end;
    // A run of three equal keys still lists its key only once.
    if (end - i > 1) duplicates->push_back(KeyOf((*entries)[i]));
    groups.emplace_back(i, end);
    i = end;
  }
  // With kRefuse the entries are left sorted but no duplicate is removed.
  if (policy == DuplicatePolicy::kRefuse && !duplicates->empty()) return false;
  std::vector<StringEntry> kept;
  kept.reserve(groups.size());
  for (const auto& group : groups) {
    // For a group [2, 5), kKeepLast keeps index 4 and the other policies keep index 2.
    kept.push_back((*entries)[policy == DuplicatePolicy::kKeepLast ? group.second - 1 : group.first]);
  }
  *entries = std::move(kept);
  return true;
}
