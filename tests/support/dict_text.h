// Builds text-resource content for tests and generators, in the layout the export writes.
#pragma once
#include <string>
#include <vector>

struct DictTextEntry {
  std::string eng, chi, remark;
};

// One block per entry, numbered from 0, with no header and no trailer line.
std::string DictEntriesText(const std::vector<DictTextEntry>& entries);
// The same with a header line and the "qadmo_res_All_End" trailer, as a saved file has them.
std::string DictFileText(const std::vector<DictTextEntry>& entries);
// "ID=%08Xh" of a string number.
std::string DictKey(unsigned number);
