// The header of dumped texture files: what an image reader from Debian's packages (Pillow) makes of
// a dumped file, for the formats a DDS header can describe, and the marked shape of the others.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "support/temp_dir.h"
#include "textures/dds_header.h"
#include "textures/texture_data_size.h"

namespace {

std::vector<uint8_t> Texels(size_t size) {
  std::vector<uint8_t> texels(size);
  for (size_t i = 0; i < size; ++i) texels[i] = static_cast<uint8_t>(i * 7 + 1);
  return texels;
}

std::string DumpFile(const TextureLevelFormat& level, bool* described) {
  uint8_t header[kDdsHeaderSize];
  *described = WriteDdsHeader(level, header);
  const std::vector<uint8_t> texels = Texels(level.dataSize);
  return std::string(header, header + sizeof header) + std::string(texels.begin(), texels.end());
}

// Pillow's reading of the file: "MODE WxH p0 p1", or the error's name.
std::string PillowReads(const std::string& path) {
  const std::string command =
      "/usr/bin/python3 -c \"import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1]); im.load(); "
      "d=list(im.getdata()); print(im.mode, '%dx%d' % im.size, d[0], d[1])\" '" + path + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

bool HavePillow() { return std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0; }

// Pillow 9.4 reads every format below; it lacks 16-bit RGB, alpha-only and 32-bit RGB without alpha
// (X8R8G8B8, which it takes for 24-bit), whose headers are nevertheless the standard ones.
TEST(DdsHeader, AReaderOpensWhatTheHeaderDescribesWithTheGamesTexels) {
  if (!HavePillow()) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
  struct Case {
    const char* name;
    TextureLevelFormat level;
    const char* reading;  // mode, size, first two pixels as Pillow gives them
  } cases[] = {
      // Texels 1, 8, 15, 22, ... in memory order: A8R8G8B8 stores blue, green, red, alpha.
      {"d3d9 A8R8G8B8", {TextureApi::kD3d9, 21, 0, 4, 2, 16, 32}, "RGBA 4x2 (15, 8, 1, 22) (43, 36, 29, 50)"},
      {"d3d9 L8", {TextureApi::kD3d9, 50, 0, 4, 2, 4, 8}, "L 4x2 1 8"},
      {"d3d9 A8L8", {TextureApi::kD3d9, 51, 0, 4, 2, 8, 16}, "LA 4x2 (1, 8) (15, 22)"},
      {"d3d9 DXT1", {TextureApi::kD3d9, FourCC('D', 'X', 'T', '1'), 0, 4, 4, 8, 8}, "RGBA 4x4"},
      {"d3d9 DXT5", {TextureApi::kD3d9, FourCC('D', 'X', 'T', '5'), 0, 4, 4, 16, 16}, "RGBA 4x4"},
      {"d3d11 R8G8B8A8", {TextureApi::kD3d11, 28, 0, 4, 2, 16, 32}, "RGBA 4x2 (1, 8, 15, 22) (29, 36, 43, 50)"},
      {"d3d11 B8G8R8A8", {TextureApi::kD3d11, 87, 0, 4, 2, 16, 32}, "RGBA 4x2 (15, 8, 1, 22) (43, 36, 29, 50)"},
      {"d3d11 BC3", {TextureApi::kD3d11, 77, 0, 4, 4, 16, 16}, "RGBA 4x4"},
      {"gl RGBA", {TextureApi::kOpenGl, 0x1908, 0x1401, 4, 2, 16, 32}, "RGBA 4x2 (1, 8, 15, 22) (29, 36, 43, 50)"},
      {"gl RGB", {TextureApi::kOpenGl, 0x1907, 0x1401, 4, 2, 12, 24}, "RGB 4x2 (1, 8, 15) (22, 29, 36)"},
      {"gl DXT1", {TextureApi::kOpenGlCompressed, 0x83F1, 0, 4, 4, 8, 8}, "RGBA 4x4"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool described = false;
    const std::string path = dir.File(std::string(c.name).replace(std::string(c.name).find(' '), 1, "_") + ".dds");
    WriteWholeFile(path, DumpFile(c.level, &described));
    EXPECT_TRUE(described);
    const std::string reading = PillowReads(path);
    EXPECT_EQ(reading.substr(0, std::strlen(c.reading)), c.reading) << reading;
  }
}

TEST(DdsHeader, OtherFormatsKeepTheShapeAndSayWhatTheyAre) {
  bool described = true;
  const TextureLevelFormat level{TextureApi::kD3d11, 10, 0, 8, 4, 64, 256};  // R16G16B16A16_FLOAT
  const std::string file = DumpFile(level, &described);
  EXPECT_FALSE(described);
  ASSERT_EQ(file.size(), 128u + 256u);
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  EXPECT_EQ(std::memcmp(bytes, "DDS ", 4), 0);
  EXPECT_EQ(ReadLittleEndian32(bytes + 4), 124u);
  EXPECT_EQ(ReadLittleEndian32(bytes + 4 + 8), 4u);   // height
  EXPECT_EQ(ReadLittleEndian32(bytes + 4 + 12), 8u);  // width
  EXPECT_EQ(std::memcmp(bytes + 4 + 72 + 8, "QXFM", 4), 0);
  EXPECT_EQ(ReadLittleEndian32(bytes + 4 + 36), 10u);  // the API's own format number
  EXPECT_EQ(bytes[128], 1);                          // the texels follow the 128 bytes unchanged
}

}  // namespace
