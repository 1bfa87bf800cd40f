#include "dict_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "code_page_936.h"
#include "text_display.h"
#include "utf8.h"

namespace {

struct TextField {
  const char* name;
  const char* text;
  uint32_t length;
  const char* endKeyword;  // the block's End keyword with its line end
};

std::vector<TextField> FieldsOf(const StringEntry& entry) {
  return {{"ENG", entry.eng, entry.engLength, "qadmo_res_ENG_End\r\n"},
          {"CHI", entry.chi, entry.chiLength, "qadmo_res_CHI_End\r\n"},
          {"Remark00", entry.remark, entry.remarkLength, "qadmo_res_Remark00_End\r\n"}};
}

std::string EntryKey(const StringEntry& entry) { return DisplayText(entry.eng, entry.engLength); }

// "ID=" + eight upper-case hexadecimal digits + "h": the only keys the game ever asks for.
bool IsGameKey(const StringEntry& entry) {
  if (entry.engLength != 12 || std::strncmp(entry.eng, "ID=", 3) != 0 || entry.eng[11] != 'h') return false;
  for (int i = 3; i < 11; ++i) {
    const char c = entry.eng[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

class Checker {
 public:
  explicit Checker(const QXCStringDict& dict) : dict_(dict), entries_(dict.Entries()), count_(dict.Count()) {}

  std::vector<Finding> Run() {
    CheckOrderAndReach();
    for (uint32_t i = 0; i < count_; ++i) {
      const StringEntry& entry = entries_[i];
      if (!IsGameKey(entry)) {
        Error(i, "key-form", "key is not of the form \"ID=%08Xh\" (ID=, eight upper-case hexadecimal digits, h): "
                             "the game never asks for it");
      }
      for (const TextField& field : FieldsOf(entry)) CheckText(i, field);
      CheckCodePage936(i, entry);
      CheckRoom(i, entry);
    }
    std::stable_sort(findings_.begin(), findings_.end(),
                     [](const Finding& a, const Finding& b) { return a.entry < b.entry; });
    return std::move(findings_);
  }

 private:
  void Add(uint32_t entry, FindingSeverity severity, const char* kind, const std::string& message) {
    findings_.push_back({entry, severity, kind, message});
  }
  void Error(uint32_t entry, const char* kind, const std::string& message) {
    Add(entry, FindingSeverity::kError, kind, message);
  }

  // Order, duplicates and reach. Each neighbour pair out of order is named; then every entry is
  // looked up with the module's own FindEntryA, which shows what the game's lookup reaches.
  void CheckOrderAndReach() {
    std::vector<uint32_t> byKey(count_);
    for (uint32_t i = 0; i < count_; ++i) byKey[i] = i;
    std::stable_sort(byKey.begin(), byKey.end(),
                     [&](uint32_t a, uint32_t b) { return CompareKey(entries_[a].eng, entries_[b].eng) == 2; });
    std::set<uint32_t> duplicated;
    uint32_t groupFirst = count_ > 0 ? byKey[0] : 0;  // the earliest entry of the current run of equal keys
    for (size_t k = 1; k < byKey.size(); ++k) {
      const uint32_t previous = byKey[k - 1], again = byKey[k];
      if (CompareKey(entries_[previous].eng, entries_[again].eng) != 1) {
        groupFirst = again;
        continue;
      }
      duplicated.insert(previous);
      duplicated.insert(again);
      Error(again, "duplicate", "duplicate key, also at entry " + std::to_string(groupFirst) + "; " + Shown(again));
    }
    for (uint32_t i = 1; i < count_; ++i) {
      if (CompareKey(entries_[i].eng, entries_[i - 1].eng) == 2) {
        Error(i, "order", "out of order: sorts before the previous entry " + std::to_string(i - 1) + " (" +
                              EntryKey(entries_[i - 1]) + ")");
      }
    }
    for (uint32_t i = 0; i < count_; ++i) {
      if (duplicated.count(i) != 0) continue;
      if (dict_.FindEntryA(entries_[i].eng) != &entries_[i]) {
        Error(i, "unreachable", "the module's binary search does not find this key: the game shows its own text");
      }
    }
  }

  // Which of several entries with one key the module's lookup returns.
  std::string Shown(uint32_t entry) const {
    const StringEntry* found = dict_.FindEntryA(entries_[entry].eng);
    if (found == nullptr) return "the module's binary search finds none of them";
    return "the module finds entry " + std::to_string(found - entries_);
  }

  void CheckText(uint32_t i, const TextField& field) {
    const std::string name = field.name;
    const size_t nul = std::find(field.text, field.text + field.length, '\0') - field.text;
    if (nul < field.length) {
      Error(i, "nul-byte", name + " text holds a NUL byte at offset " + std::to_string(nul) +
                               ": the module sees only the text before it");
    } else if (field.text[field.length] != '\0') {
      Error(i, "length", name + " text runs on past its stored length: the module reads more than the file says");
    }
    if (name != "ENG") {
      const size_t invalid = FirstInvalidUtf8(field.text, field.length);
      if (invalid < field.length) {
        Error(i, "utf8", name + " text is not valid UTF-8 (byte offset " + std::to_string(invalid) + ")");
      }
    }
    // The export puts CR LF and the End keyword after the text; if the text already holds that
    // keyword (or ends in it without the line end), a later load ends the block there.
    std::string written(field.text, field.length);
    written += "\r\n";
    if (written.find(field.endKeyword) != std::string::npos) {
      std::string keyword = field.endKeyword;
      keyword.resize(keyword.size() - 2);
      Error(i, "end-keyword", name + " text holds the line \"" + keyword +
                                  "\": it would end the block early once saved and loaded again");
    }
  }

  void CheckCodePage936(uint32_t i, const StringEntry& entry) {
    std::vector<uint32_t> missing;
    for (size_t at = 0; at < entry.chiLength;) {
      const Utf8Char c = DecodeUtf8(entry.chi + at, entry.chiLength - at);
      at += c.length;
      if (!c.valid || c.codePoint < 0x20 || EncodeCp936(c.codePoint).length != 0) continue;
      if (std::find(missing.begin(), missing.end(), c.codePoint) == missing.end()) missing.push_back(c.codePoint);
    }
    if (missing.empty()) return;
    std::string list;
    const size_t shown = std::min<size_t>(missing.size(), 8);
    for (size_t k = 0; k < shown; ++k) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(missing[k]));
      list += (k ? ", " : "") + std::string(name);
    }
    if (missing.size() > shown) list += " and " + std::to_string(missing.size() - shown) + " more";
    Error(i, "cp936", "CHI text has characters that code page 936 cannot show (drawn as \"?\"): " + list);
  }

  // The module's rule: a translation needing at least as many UTF-16 units (with terminator) as
  // the Remark00 text has bytes is shown through string 381208, in that string's room.
  void CheckRoom(uint32_t i, const StringEntry& entry) {
    const uint32_t units = Utf16UnitsWithTerminator(entry.chi, entry.chiLength);
    if (units < entry.remarkLength) return;
    Add(i, FindingSeverity::kInformation, "substitute",
        "translation needs " + std::to_string(units) + " UTF-16 units with terminator, not fewer than the " +
            std::to_string(entry.remarkLength) + " Remark00 bytes: the game shows it in the room of string " +
            std::to_string(kSubstituteStringId));
  }

  const QXCStringDict& dict_;
  const StringEntry* entries_;
  uint32_t count_;
  std::vector<Finding> findings_;
};

}  // namespace

std::vector<Finding> CheckDictionary(const QXCStringDict& dict) { return Checker(dict).Run(); }
