/*
 * Writes a list of entries as a dictionary file, either in the text-resource layout or in the
 * binary layout. Both writers first add up the exact size of the file from the text lengths. They
 * refuse a file larger than QXCStringDict::kMaxFileSize before the output is opened, so a refused
 * file leaves nothing behind. After that they stream the pieces through one OutputWriter and let
 * Commit decide the outcome. Entries are written and numbered in the order of the vector, so
 * callers sort them beforehand.
 */
#include "dict_output.h"

#include <cstdio>

#include "dict_entries.h"
#include "text/file_helpers.h"
#include "text_display.h"

namespace {

constexpr char kTooLarge[] = ": would be larger than the 200,000,000 bytes the module loads";
// The trailer follows the last entry's Remark00 end line. Every `sizeof x - 1` below leaves out
// the literal's terminating NUL.
constexpr char kTrailer[] = "\r\n\r\n\r\nqadmo_res_All_End\r\n";

// The keyword text around each entry's three texts, as the dictionary's export writes it.
constexpr char kEngStart[] = "\r\nqadmo_res_ENG_Start\r\n";
// Each joiner starts with the CR LF that ends the text before it, so the texts themselves are
// written without line ends of their own.
constexpr char kEngToChi[] = "\r\nqadmo_res_ENG_End\r\nqadmo_res_CHI_Start\r\n";
constexpr char kChiToRemark[] = "\r\nqadmo_res_CHI_End\r\nqadmo_res_Remark00_Start\r\n";
constexpr char kRemarkEnd[] = "\r\nqadmo_res_Remark00_End\r\n";

// The CR LF that opens each entry, then "qadmo_res_No." and the index in at least eight
// zero-padded decimal digits. For example, index 7 gives "\r\nqadmo_res_No.00000007".
std::string Marker(size_t index) {
  char marker[40];
  std::snprintf(marker, sizeof marker, "\r\nqadmo_res_No.%08u", static_cast<unsigned>(index));
  return marker;
}

// Returns true only after it has filled `error`. The caller then stops before any size check or
// output.
bool RefuseNul(const std::vector<StringEntry>& entries, std::string* error) {
  const StringEntry* entry = FindTextWithNul(entries);
  if (entry == nullptr) return false;
  *error = "entry " + DisplayText(entry->eng, entry->engLength) +
           ": a text holds a NUL byte, which a dictionary text cannot carry (the module would cut it there)";
  return true;
}

// Appends the value as four bytes, lowest first. For example, 0x00000102 becomes 02 01 00 00.
void AppendWord(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
}

}  // namespace

// QXDICT_VERSION is a string literal joined to the text at compile time. Leaving out the time
// gives the same header on every run.
std::string TextDictHeaderLine(const TextDictOptions& options) {
  std::string line = "qxdict " QXDICT_VERSION " text-resource file";
  if (options.timestamp) {
    const UtcTime now = CurrentUtcTime();
    char when[64];
    std::snprintf(when, sizeof when, ", written %04d-%02d-%02d %02d:%02d:%02d UTC", now.year, now.month, now.day,
                  now.hour, now.minute, now.second);
    line += when;
  }
  return line;
}

bool WriteTextDict(const OutputTarget& target, const std::vector<StringEntry>& entries,
                   const TextDictOptions& options, std::string* error) {
  if (RefuseNul(entries, error)) return false;
  // With the three CR LF and the CR LF that opens the first marker, two blank lines separate the
  // header from the first entry.
  const std::string header = TextDictHeaderLine(options) + "\r\n\r\n\r\n";
  // The sum is kept in 64 bits so that it cannot wrap on a 32-bit size_t before the limit check.
  uint64_t size = header.size() + sizeof kTrailer - 1;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Each term mirrors one Write in the loop below. Marker(i) is built again here, so wider
    // indexes are counted exactly.
    size += Marker(i).size() + sizeof kEngStart - 1 + sizeof kEngToChi - 1 + sizeof kChiToRemark - 1 +
            sizeof kRemarkEnd - 1 + entries[i].engLength + entries[i].chiLength + entries[i].remarkLength;
  }
  if (size > QXCStringDict::kMaxFileSize) {
    *error = target.Name() + kTooLarge;
    return false;
  }
  OutputWriter writer;
  if (!writer.Open(target, error)) return false;
  writer.Write(header);
  for (size_t i = 0; i < entries.size(); ++i) {
    const StringEntry& entry = entries[i];
    writer.Write(Marker(i));
    writer.Write(kEngStart, sizeof kEngStart - 1);
    writer.Write(entry.eng, entry.engLength);
    writer.Write(kEngToChi, sizeof kEngToChi - 1);
    writer.Write(entry.chi, entry.chiLength);
    writer.Write(kChiToRemark, sizeof kChiToRemark - 1);
    writer.Write(entry.remark, entry.remarkLength);
    writer.Write(kRemarkEnd, sizeof kRemarkEnd - 1);
  }
  writer.Write(kTrailer, sizeof kTrailer - 1);
  // The results of the individual Write calls are not checked; the outcome reported is Commit's.
  return writer.Commit(error);
}

// The table of offsets comes first, so it is computed in a pass over the lengths; then the texts
// follow one by one, each with its terminator.
bool WriteBinaryDict(const OutputTarget& target, const std::vector<StringEntry>& entries, std::string* error) {
  const uint64_t count = entries.size();
  uint64_t blob = 0;
  // The +3 counts the NUL written after each of the entry's three texts.
  for (const StringEntry& entry : entries) blob += entry.engLength + entry.chiLength + entry.remarkLength + 3;
  // The file is an 8-byte head (two words) plus 24 bytes per entry (three offsets and three
  // lengths), then the texts. For example, two entries with lengths 5,3,0 and 1,1,1 give 8 + 48 +
  // 17 = 73 bytes.
  if (8 + 24 * count + blob > QXCStringDict::kMaxFileSize) {
    *error = target.Name() + kTooLarge;
    return false;
  }
  OutputWriter writer;
  if (!writer.Open(target, error)) return false;
  std::string record;
  // The head is the word 1 followed by the entry count.
  AppendWord(record, 1);
  AppendWord(record, static_cast<uint32_t>(count));
  writer.Write(record);
  // Offsets count from the first text byte after the table, not from the start of the file.
  uint32_t offset = 0;
  for (const StringEntry& entry : entries) {
    record.clear();
    // For lengths 5, 3 and 0 starting at offset 0, the offsets are 0, 6 and 10, and the next entry
    // begins at 11.
    for (const uint32_t length : {entry.engLength, entry.chiLength, entry.remarkLength}) {
      AppendWord(record, offset);
      offset += length + 1;
    }
    // The lengths follow the offsets and leave out the terminators.
    for (const uint32_t length : {entry.engLength, entry.chiLength, entry.remarkLength}) AppendWord(record, length);
    writer.Write(record);
  }
  // The texts go out in the same order the offsets were computed in. Each is followed by a single
  // NUL, taken from the terminator of "".
  for (const StringEntry& entry : entries) {
    writer.Write(entry.eng, entry.engLength);
    writer.Write("", 1);
    writer.Write(entry.chi, entry.chiLength);
    writer.Write("", 1);
    writer.Write(entry.remark, entry.remarkLength);
    writer.Write("", 1);
  }
  return writer.Commit(error);
}
