// The data set the Wine-side timing programs measure with: a 100,000-entry dictionary and a full-GBK
// glyph sheet of 24-pixel cells, written beside the program as the module would find them.
#pragma once
#include <cstddef>
#include <string>

struct FullDataSet {
  std::string folder;  // the program's folder, no trailing backslash
  size_t dictionaryBytes = 0;
  size_t sheetBytes = 0;
};

FullDataSet WriteFullDataSet();
// The same into another folder (no trailing backslash).
FullDataSet WriteFullDataSetTo(const std::string& folder);
void RemoveFullDataSet(const FullDataSet& data);

// Milliseconds on the performance counter.
double NowMilliseconds();
