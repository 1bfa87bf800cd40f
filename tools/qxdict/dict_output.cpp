#include "dict_output.h"

#include "text/file_helpers.h"
#include "text_display.h"

namespace {

constexpr char kTooLarge[] = ": would be larger than the 200,000,000 bytes the module loads";

// SaveToTXTFileA appends and reports failed writes only inside its sum; on a fresh file the sum
// equals the file's size exactly when every write went through.
bool SaveText(const QXCStringDict& dict, const std::string& temp, const std::string& target, std::string* error) {
  const int32_t written = dict.SaveToTXTFileA(temp.c_str());
  const int64_t size = QueryFileSize64(temp.c_str());
  if (written <= 0 || size != written) {
    *error = target + ": writing failed";
    return false;
  }
  if (size > QXCStringDict::kMaxFileSize) {
    *error = target + kTooLarge;
    return false;
  }
  return true;
}

void AppendWord(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
}

}  // namespace

bool WriteTextDict(const OutputTarget& target, const QXCStringDict& dict, std::string* error) {
  return WriteOutputFile(
      target, [&](const std::string& temp) { return SaveText(dict, temp, target.path, error); }, error);
}

bool WriteTextDict(const OutputTarget& target, const std::vector<DictTexts>& entries, std::string* error) {
  if (const DictTexts* entry = FindTextWithNul(entries)) {
    *error = "entry " + DisplayText(entry->eng.data(), entry->eng.size()) +
             ": a text holds a NUL byte, which a dictionary text cannot carry";
    return false;
  }
  QXCStringDict dict;
  for (const DictTexts& entry : entries) {
    const uint32_t index = dict.Count();
    if (dict.InsertEntry(index) != index + 1 || !dict.SetENGTextA(index, entry.eng.c_str()) ||
        !dict.SetCHITextA(index, entry.chi.c_str()) || !dict.SetRemarkTextA(index, entry.remark.c_str())) {
      *error = "out of memory";
      return false;
    }
  }
  return WriteTextDict(target, dict, error);
}

bool WriteBinaryDict(const OutputTarget& target, const QXCStringDict& dict, std::string* error) {
  const uint32_t count = dict.Count();
  std::string table, blob;
  AppendWord(table, 1);
  AppendWord(table, count);
  for (uint32_t i = 0; i < count; ++i) {
    const StringEntry& entry = dict.Entries()[i];
    const struct {
      const char* text;
      uint32_t length;
    } fields[3] = {{entry.eng, entry.engLength}, {entry.chi, entry.chiLength}, {entry.remark, entry.remarkLength}};
    for (const auto& field : fields) {
      if (8 + 24ull * count + blob.size() > QXCStringDict::kMaxFileSize) {
        *error = target.path + kTooLarge;
        return false;
      }
      AppendWord(table, static_cast<uint32_t>(blob.size()));
      blob.append(field.text, field.length);
      blob += '\0';
    }
    for (const auto& field : fields) AppendWord(table, field.length);
  }
  if (table.size() + blob.size() > QXCStringDict::kMaxFileSize) {
    *error = target.path + kTooLarge;
    return false;
  }
  return WriteOutputBytes(target, table + blob, error);
}
