// Binary dictionary files from outside: any count, offset or length must be refused or held
// inside the file's own buffer.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "text/file_helpers.h"
#include "support/string_dict_peer.h"
#include "text/string_dict.h"

namespace {
std::string ScratchPath() {
  static const std::string path = "/tmp/qxfuzz-dict-" + std::to_string(getpid()) + ".bin";
  return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = ScratchPath();
  std::remove(path.c_str());
  if (size > 0 && WriteFileBytes(path.c_str(), data, 0, 0, static_cast<uint32_t>(size), 0, kCreateAlways) < 0) return 0;
  if (size == 0) WriteFileBytes(path.c_str(), "", 0, 0, 0, 0, kCreateAlways);
  QXCStringDict dict;
  const uint32_t count = dict.LoadFromBINFileA(path.c_str());
  volatile size_t sink = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const StringEntry& entry = dict.Entries()[i];
    // Every byte of every text, and its C-string view, must lie in the loaded buffer.
    for (uint32_t k = 0; k < entry.engLength; ++k) sink += static_cast<unsigned char>(entry.eng[k]);
    for (uint32_t k = 0; k < entry.chiLength; ++k) sink += static_cast<unsigned char>(entry.chi[k]);
    for (uint32_t k = 0; k < entry.remarkLength; ++k) sink += static_cast<unsigned char>(entry.remark[k]);
    sink += std::strlen(entry.eng) + std::strlen(entry.chi) + std::strlen(entry.remark);
    dict.FindEntryA(entry.eng);
  }
  if (sink == 0xFFFFFFFF) return 1;  // keeps the reads
  char out[32];
  if (count > 0) StringDictPeer::TranslateNextA(dict, "ID", out, sizeof out);
  const std::string saved = path + ".txt";
  std::remove(saved.c_str());
  if (count > 0 && count < 64) dict.SaveToTXTFileA(saved.c_str());
  std::remove(saved.c_str());
  return 0;
}
