// QXCStringDict export: writes the dictionary in the text-resource format, appending to the file.
#include <cstdio>
#include <string>

#include "text/file_helpers.h"
#include "text/string_dict.h"
#include "text/string_dict_internal.h"

namespace {

constexpr char kVersion[] = "Ver.0.19";
constexpr char kTrailer[] = "\r\n\r\n\r\nqadmo_res_All_End\r\n";

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

// The header's clock is UTC+8; the date moves on when the hour passes midnight.
UtcTime ExportHeaderTime(UtcTime time) {
  time.hour += 8;
  if (time.hour >= 24) {
    time.hour -= 24;
    if (++time.day > DaysInMonth(time.year, time.month)) {
      time.day = 1;
      if (++time.month > 12) {
        time.month = 1;
        ++time.year;
      }
    }
  }
  return time;
}

namespace {

void AppendText(std::string& out, const char* text, uint32_t length) {
  if (text != nullptr && length > 0) out.append(text, length);
}

}  // namespace

// The output is sized from the texts themselves rather than from the text size: after a binary
// load several entries may share one text, and their lengths can add up to more than the file.
int32_t QXCStringDict::SaveToTXTFileA(const char* path) const {
  if (path == nullptr) return 0;
  try {
    std::string body;
    size_t total = 0;
    for (uint32_t i = 0; i < count_; ++i) {
      total += 170 + entries_[i].engLength + entries_[i].chiLength + entries_[i].remarkLength;
    }
    body.reserve(total);
    char piece[64];
    for (uint32_t i = 0; i < count_; ++i) {
      const StringEntry& entry = entries_[i];
      std::snprintf(piece, sizeof piece, "\r\nqadmo_res_No.%08d\r\n%s", static_cast<int>(i), "qadmo_res_ENG_Start\r\n");
      body += piece;
      AppendText(body, entry.eng, entry.engLength);
      body += "\r\nqadmo_res_ENG_End\r\nqadmo_res_CHI_Start\r\n";
      AppendText(body, entry.chi, entry.chiLength);
      body += "\r\nqadmo_res_CHI_End\r\nqadmo_res_Remark00_Start\r\n";
      AppendText(body, entry.remark, entry.remarkLength);
      body += "\r\nqadmo_res_Remark00_End\r\n";
    }

    const UtcTime now = ExportHeaderTime(CurrentUtcTime());
    char header[160];
    std::snprintf(header, sizeof header,
                  "Kestrune QXCStringDict::SaveToTXTFileA %s %04d-%02d-%02d %02d:%02d:%02d\r\n\r\n\r\n", kVersion,
                  now.year, now.month, now.day, now.hour, now.minute, now.second);

    const uint32_t kAppend = 0xFFFFFFFFu;
    int32_t written = WriteFileBytes(path, header, kAppend, kAppend, 0, 0, kOpenAlways);
    if (!body.empty()) {
      written += WriteFileBytes(path, body.data(), kAppend, kAppend, static_cast<uint32_t>(body.size()), 0,
                                kOpenAlways);
    }
    written += WriteFileBytes(path, kTrailer, kAppend, kAppend, 25, 0, kOpenAlways);
    return written;
  } catch (...) {
    return -1;  // the output could not be built; nothing was written
  }
}
