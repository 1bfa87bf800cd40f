#include "dict_entries.h"

#include <algorithm>

std::vector<DictTexts> EntryTexts(const QXCStringDict& dict) {
  std::vector<DictTexts> texts;
  texts.reserve(dict.Count());
  for (uint32_t i = 0; i < dict.Count(); ++i) {
    const StringEntry& entry = dict.Entries()[i];
    texts.push_back({std::string(entry.eng, entry.engLength), std::string(entry.chi, entry.chiLength),
                     std::string(entry.remark, entry.remarkLength)});
  }
  return texts;
}

const DictTexts* FindTextWithNul(const std::vector<DictTexts>& entries) {
  for (const DictTexts& entry : entries) {
    for (const std::string* text : {&entry.eng, &entry.chi, &entry.remark}) {
      if (text->find('\0') != std::string::npos) return &entry;
    }
  }
  return nullptr;
}

// std::string compares through char_traits<char>, which orders bytes as unsigned values: the
// module's key order, for keys without NUL bytes (the output writers refuse those anyway).
bool SortForLookup(std::vector<DictTexts>* entries, DuplicatePolicy policy, std::vector<std::string>* duplicates) {
  std::stable_sort(entries->begin(), entries->end(),
                   [](const DictTexts& a, const DictTexts& b) { return a.eng < b.eng; });
  std::vector<std::pair<size_t, size_t>> groups;  // runs of equal keys: [first, end)
  for (size_t i = 0; i < entries->size();) {
    size_t end = i + 1;
    while (end < entries->size() && (*entries)[end].eng == (*entries)[i].eng) ++end;
    if (end - i > 1) duplicates->push_back((*entries)[i].eng);
    groups.emplace_back(i, end);
    i = end;
  }
  if (policy == DuplicatePolicy::kRefuse && !duplicates->empty()) return false;
  std::vector<DictTexts> kept;
  kept.reserve(groups.size());
  for (const auto& group : groups) {
    kept.push_back(std::move((*entries)[policy == DuplicatePolicy::kKeepLast ? group.second - 1 : group.first]));
  }
  *entries = std::move(kept);
  return true;
}
