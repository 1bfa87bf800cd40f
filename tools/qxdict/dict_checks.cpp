#include "dict_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "code_page_936.h"
#include "dict_input.h"
#include "dict_keywords.h"
#include "text_display.h"
#include "utf8.h"

namespace {

constexpr char kEngStartLine[] = "qadmo_res_ENG_Start\r\n";

struct TextField {
  const char* name;
  const char* text;
  uint32_t length;
  const char* endKeyword;  // the block's End keyword
};

std::vector<TextField> FieldsOf(const StringEntry& entry) {
  return {{"ENG", entry.eng, entry.engLength, "qadmo_res_ENG_End"},
          {"CHI", entry.chi, entry.chiLength, "qadmo_res_CHI_End"},
          {"Remark00", entry.remark, entry.remarkLength, "qadmo_res_Remark00_End"}};
}

std::string EntryKey(const StringEntry& entry) { return DisplayText(entry.eng, entry.engLength); }

class Checker {
 public:
  Checker(const QXCStringDict& dict, const std::string& path)
      : dict_(dict), entries_(dict.Entries()), count_(dict.Count()), path_(path) {}

  std::vector<Finding> Run(bool textFile) {
    if (textFile) CheckSkippedEntries();
    CheckOrderAndReach();
    for (uint32_t i = 0; i < count_; ++i) {
      const StringEntry& entry = entries_[i];
      if (!IsGameKey(entry.eng, entry.engLength)) Error(i, "key-form", ExplainNonGameKey(entry.eng, entry.engLength));
      if (entry.chiLength == 0) {
        Error(i, "empty-chi", "CHI text is empty: the game shows an empty text in place of its own; translate it, "
                              "or leave the entry out");
      }
      for (const TextField& field : FieldsOf(entry)) CheckText(i, field);
      CheckCodePage936(i, entry);
      CheckRoom(i, entry);
    }
    // Findings between entries first, then by entry.
    std::stable_sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
      const bool aBetween = a.entry == Finding::kNoEntry, bBetween = b.entry == Finding::kNoEntry;
      if (aBetween != bBetween) return aBetween;
      return a.entry < b.entry;
    });
    return std::move(findings_);
  }

 private:
  void Add(uint32_t entry, FindingSeverity severity, const char* kind, const std::string& message, size_t line = 0) {
    findings_.push_back({entry, line, severity, kind, message});
  }
  void Error(uint32_t entry, const char* kind, const std::string& message) {
    Add(entry, FindingSeverity::kError, kind, message);
  }

  // The loader looks for an entry only at a line "qadmo_res_No." (after CR LF or at the very start
  // of the file) and ignores everything between entries. An entry whose marker line is missing,
  // hidden behind a byte-order mark, or after an LF-only line end is skipped without a word; its
  // ENG Start keyword is then left between the entries that were loaded.
  void CheckSkippedEntries() {
    const char* const buffer = dict_.TextBuffer();
    const char* const end = buffer + dict_.TextSize();
    const char* gap = buffer;
    for (uint32_t i = 0; i <= count_; ++i) {
      const char* gapEnd = end;
      if (i < count_) gapEnd = std::max(gap, entries_[i].eng - (sizeof kEngStartLine - 1));
      SearchGap(gap, gapEnd);
      // The loader terminated the Remark00 text on the CR before its End keyword.
      if (i < count_) gap = std::min(end, entries_[i].remark + entries_[i].remarkLength + 1);
    }
  }

  void SearchGap(const char* from, const char* to) {
    const char* const buffer = dict_.TextBuffer();
    const size_t keywordLength = std::strlen(kBlockKeywords[0]);
    for (const char* at = from; to - at >= static_cast<ptrdiff_t>(keywordLength);) {
      const char* hit = std::search(at, to, kBlockKeywords[0], kBlockKeywords[0] + keywordLength);
      if (hit == to) return;
      const size_t line = 1 + static_cast<size_t>(std::count(buffer, hit, '\n'));
      std::string message = "the module skips the entry";
      const std::vector<std::string> key = SwallowedKeys(hit, static_cast<size_t>(to - hit));
      if (!key.empty()) message += " with key " + DisplayText(key[0].data(), key[0].size());
      message += ": no line \"qadmo_res_No.\" begins it where the loader looks (after a CR LF line end)";
      const char* lineEnd = static_cast<const char*>(std::memchr(hit, '\n', static_cast<size_t>(to - hit)));
      if (from == buffer && dict_.TextSize() >= 3 && std::memcmp(buffer, "\xEF\xBB\xBF", 3) == 0) {
        message += "; the file begins with a UTF-8 byte-order mark, which hides the first marker: save it as UTF-8 "
                   "without a byte-order mark";
      } else if (lineEnd != nullptr && (lineEnd == hit || lineEnd[-1] != '\r')) {
        message += "; its lines end in LF only, and the module needs CR LF: rewrite the file with " +
                   RepairCommand(path_);
      }
      Add(Finding::kNoEntry, FindingSeverity::kError, "skipped-entry", message, line);
      at = hit + keywordLength;
    }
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
    KeywordLine keyword;
    if (FindKeywordLine(field.text, field.length, &keyword)) {
      ReportKeywordLine(i, field, keyword);
      return;
    }
    // The export puts CR LF and the End keyword after the text; if the text already holds that
    // keyword (or ends in it without the line end), a later load ends the block there.
    if (EndsBlockEarly(field.text, field.length, field.endKeyword)) {
      Error(i, "end-keyword", name + " text holds \"" + field.endKeyword +
                                  "\": it would end the block early once saved and loaded again");
    }
  }

  // A keyword line inside a text is never part of a translation. Mostly a block's End keyword is
  // missing (or misspelt, or ends in LF only), and the text ran on to the same End keyword of the
  // next entry, swallowing that entry's lines: the swallowed entries are named.
  void ReportKeywordLine(uint32_t i, const TextField& field, const KeywordLine& keyword) {
    const std::string ownEnd = field.endKeyword;
    std::string message = std::string(field.name) + " text holds the keyword line \"" + keyword.keyword +
                          "\" (its line " + std::to_string(keyword.line) + ")";
    const std::vector<std::string> swallowed = SwallowedKeys(field.text, field.length);
    if (!swallowed.empty()) {
      message += ": the line \"" + ownEnd + "\" that ends this block is probably missing, so the text runs on " +
                 "and swallows " + (swallowed.size() == 1 ? "the entry " : "the entries ") + DisplayList(swallowed) +
                 ", which the module never sees";
    } else if (ownEnd == keyword.keyword) {
      message += ": it would end the block early once saved and loaded again";
    } else {
      message += ": a keyword line around this entry is probably missing or misspelt";
    }
    Error(i, "keyword-line", message);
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

  void CheckRoom(uint32_t i, const StringEntry& entry) {
    if (entry.chiLength == 0) return;
    const RoomUse room = RoomOf(entry);
    if (room.Fits()) return;
    Add(i, FindingSeverity::kInformation, "substitute",
        "too long for the game's room for this string (it needs " + std::to_string(room.units) +
            " UTF-16 units with the terminator; the room is " + std::to_string(room.room) +
            ", the Remark00 length in bytes); the game shows it in the room of a longer string");
  }

  const QXCStringDict& dict_;
  const StringEntry* entries_;
  uint32_t count_;
  std::string path_;
  std::vector<Finding> findings_;
};

}  // namespace

RoomUse RoomOf(const StringEntry& entry) {
  return {Utf16UnitsWithTerminator(entry.chi, entry.chiLength), entry.remarkLength};
}

std::vector<Finding> CheckDictionary(const QXCStringDict& dict, bool textFile, const std::string& path) {
  return Checker(dict, path).Run(textFile);
}
