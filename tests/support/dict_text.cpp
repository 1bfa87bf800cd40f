/*
 * Builds the text layout used for dictionary tests: each entry becomes a block that starts with
 * its number and holds its English, Chinese and remark texts between start and end markers. Lines
 * are separated by CR LF.
 */
#include "support/dict_text.h"

#include <cstdio>

std::string DictEntriesText(const std::vector<DictTextEntry>& entries) {
  std::string out;
  char number[32];
  for (size_t i = 0; i < entries.size(); ++i) {
    // The index is zero-padded to eight decimal digits, so entry 7 is written as "00000007".
    std::snprintf(number, sizeof number, "%08d", static_cast<int>(i));
    out += "\r\nqadmo_res_No.";
    out += number;
    out += "\r\nqadmo_res_ENG_Start\r\n" + entries[i].eng + "\r\nqadmo_res_ENG_End\r\n";
    out += "qadmo_res_CHI_Start\r\n" + entries[i].chi + "\r\nqadmo_res_CHI_End\r\n";
    out += "qadmo_res_Remark00_Start\r\n" + entries[i].remark + "\r\nqadmo_res_Remark00_End\r\n";
  }
  return out;
}

std::string DictFileText(const std::vector<DictTextEntry>& entries) {
  return "test header\r\n\r\n\r\n" + DictEntriesText(entries) + "\r\n\r\n\r\nqadmo_res_All_End\r\n";
}

std::string DictKey(unsigned number) {
  char key[16];
  // The number is written in upper-case hex, padded to eight digits: 26 gives "ID=0000001Ah". That
  // is 12 characters plus the terminator, which fits the 16-byte buffer.
  std::snprintf(key, sizeof key, "ID=%08Xh", number);
  return key;
}
