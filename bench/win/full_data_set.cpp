/*
 * Writes the timing programs' data set, a 100,000-entry dictionary text and a glyph sheet built
 * from 24x24 cells, into a folder as QX_Dat.d12 and QX_Dat.d02, records both sizes, and later
 * deletes those two files again (the folder stays). It also supplies the millisecond clock the
 * programs time with.
 */
#include "bench/win/full_data_set.h"

#include <windows.h>

#include <fstream>
#include <vector>

#include "fixtures/generators/dictionary_generator.h"
#include "glyphs/glyph_sheet_builder.h"

namespace {

void WriteFile(const std::string& path, const void* data, size_t size) {
  // Truncating makes the file hold exactly these bytes, even where a longer file was there before.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

FullDataSet WriteFullDataSet() {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  const std::string path = self;
  // The folder is everything before the last backslash, so C:\bench\timing.exe gives C:\bench.
  return WriteFullDataSetTo(path.substr(0, path.rfind('\\')));
}

FullDataSet WriteFullDataSetTo(const std::string& folder) {
  FullDataSet data;
  data.folder = folder;
  DictionaryShape shape;
  shape.count = 100000;
  const std::string dictionary = MakeDictionaryText(shape);
  WriteFile(data.folder + "\\QX_Dat.d12", dictionary.data(), dictionary.size());
  const std::vector<uint8_t> sheet = BuildGlyphFontFileFromCells(24, 24, SelfDescribingGlyphPixel);
  WriteFile(data.folder + "\\QX_Dat.d02", sheet.data(), sheet.size());
  data.dictionaryBytes = dictionary.size();
  data.sheetBytes = sheet.size();
  return data;
}

void RemoveFullDataSet(const FullDataSet& data) {
  DeleteFileA((data.folder + "\\QX_Dat.d12").c_str());
  DeleteFileA((data.folder + "\\QX_Dat.d02").c_str());
}

double NowMilliseconds() {
  LARGE_INTEGER counter, frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  // The counter starts at an arbitrary point, so only differences between two readings mean
  // anything.
  return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}
