// Replacement texture files: naming, the skipped header, short, empty and missing files, and paths
// that do not fit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "textures/replacement_file.h"

namespace {

// The 128 'H' bytes fill the header that ApplyReplacementFile skips; only what follows is copied
// into the texture data.
std::string FileWithTexels(const std::string& texels) { return std::string(128, 'H') + texels; }

// The file name is the key as eight upper-case hex digits plus "h.dds", so key 0xA reads
// "0000000Ah.dds"; for key 0xB no file exists, the call returns false and the data keeps its last
// bytes.
TEST(ReplacementFile, NamedByTheKeyInUpperCaseHex) {
  TempDir dir;
  WriteWholeFile(dir.File("0000000Ah.dds"), FileWithTexels("abcd"));
  WriteWholeFile(dir.File("D066DF1Dh.dds"), FileWithTexels("wxyz"));
  std::string data = "....";
  EXPECT_TRUE(ApplyReplacementFile(dir.path().c_str(), 0xA, data.data(), 4, kReplacementPathCapacity));
  EXPECT_EQ(data, "abcd");
  EXPECT_TRUE(ApplyReplacementFile(dir.path().c_str(), 0xD066DF1D, data.data(), 4, kReplacementPathCapacity));
  EXPECT_EQ(data, "wxyz");
  EXPECT_FALSE(ApplyReplacementFile(dir.path().c_str(), 0xB, data.data(), 4, kReplacementPathCapacity));
  EXPECT_EQ(data, "wxyz");
}

TEST(ReplacementFile, ShortLongEmptyAndHeaderOnlyFiles) {
  TempDir dir;
  const std::string folder = dir.path();
  const std::string original(1024, 'g');
  const struct {
    const char* what;
    std::string file;
    std::string expected;
  } cases[] = {
      {"100 texel bytes for 1024", FileWithTexels(std::string(100, 'r')), std::string(100, 'r') + original.substr(100)},
      {"more texels than the data", FileWithTexels(std::string(2000, 'r')), std::string(1024, 'r')},
      {"exactly the header", std::string(128, 'H'), original},
      {"shorter than the header", std::string(50, 'H'), original},
      {"empty", std::string(), original},
  };
  // Every case rewrites the same file over 1024 'g' bytes: 100 texels replace only the first 100
  // bytes, 2000 texels are cut at 1024, and a file of the header alone or less leaves the data
  // untouched.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteWholeFile(dir.File("00000001h.dds"), c.file);
    std::string data = original;
    ApplyReplacementFile(folder.c_str(), 1, data.data(), 1024, kReplacementPathCapacity);
    EXPECT_EQ(data, c.expected);
  }
  // Size 0 reads nothing at all, even from a good file.
  WriteWholeFile(dir.File("00000001h.dds"), FileWithTexels("zz"));
  std::string data = "aa";
  // A size of 0 returns false before any file is opened, and a null data pointer or folder is
  // refused the same way.
  EXPECT_FALSE(ApplyReplacementFile(folder.c_str(), 1, data.data(), 0, kReplacementPathCapacity));
  EXPECT_EQ(data, "aa");
  EXPECT_FALSE(ApplyReplacementFile(folder.c_str(), 1, nullptr, 2, kReplacementPathCapacity));
  EXPECT_FALSE(ApplyReplacementFile(nullptr, 1, data.data(), 2, kReplacementPathCapacity));
}

TEST(ReplacementFile, PathThatDoesNotFitSkipsTheReplacement) {
  TempDir dir;
  WriteWholeFile(dir.File("00000001h.dds"), FileWithTexels("zz"));
  const std::string folder = dir.path();
  // The capacity counts the terminator: needed - 1 refuses and leaves "aa", while exactly needed
  // builds the path and copies "zz".
  const size_t needed = folder.size() + 1 + 13 + 1;  // separator, "00000001h.dds", terminator
  std::string data = "aa";
  EXPECT_FALSE(ApplyReplacementFile(folder.c_str(), 1, data.data(), 2, needed - 1));
  EXPECT_EQ(data, "aa");
  EXPECT_TRUE(ApplyReplacementFile(folder.c_str(), 1, data.data(), 2, needed));
  EXPECT_EQ(data, "zz");

  // A folder of 250 characters does not fit the 260-character call sites but does fit 1024.
  const std::string longFolder = folder + "/" + std::string(249 - folder.size(), 'd');
  ASSERT_EQ(longFolder.size(), 250u);
  ASSERT_EQ(mkdir(longFolder.c_str(), 0755), 0);
  WriteWholeFile(longFolder + "/00000001h.dds", FileWithTexels("yy"));
  data = "aa";
  EXPECT_FALSE(ApplyReplacementFile(longFolder.c_str(), 1, data.data(), 2, kReplacementPathCapacity));
  EXPECT_EQ(data, "aa");
  EXPECT_TRUE(ApplyReplacementFile(longFolder.c_str(), 1, data.data(), 2, kReplacementPathCapacityD3d9));
  EXPECT_EQ(data, "yy");
}

// The question asked before copying data that must not be written says "a file would be read"
// exactly when ApplyReplacementFile reads one.
TEST(ReplacementFile, ExistsAgreesWithWhatApplyWouldRead) {
  TempDir dir;
  const std::string folder = dir.path();
  WriteWholeFile(dir.File("00000001h.dds"), FileWithTexels("zz"));
  WriteWholeFile(dir.File("00000002h.dds"), std::string(128, 'H'));
  WriteWholeFile(dir.File("00000003h.dds"), std::string());
  const size_t fits = folder.size() + 1 + 13 + 1;
  const struct {
    uint32_t key;
    size_t capacity;
    bool exists;
  } cases[] = {
      {1, kReplacementPathCapacity, true},  {2, kReplacementPathCapacity, true},
      {3, kReplacementPathCapacity, false}, {4, kReplacementPathCapacity, false},
      {1, fits - 1, false},                 {1, fits, true},
  };
  // The header-only file of key 2 counts as present and Apply reports true although it copies no
  // texels, while the empty file of key 3 and the missing key 4 count as absent; the capacity
  // boundary must also cut off both calls alike.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    SCOPED_TRACE(c.capacity);
    EXPECT_EQ(HasReplacementFile(folder.c_str(), c.key, c.capacity), c.exists);
    std::string data = "aa";
    EXPECT_EQ(ApplyReplacementFile(folder.c_str(), c.key, data.data(), 2, c.capacity), c.exists);
  }
  EXPECT_FALSE(HasReplacementFile(nullptr, 1, kReplacementPathCapacity));
}

}  // namespace
