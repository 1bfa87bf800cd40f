// The capture file as a translator lives with it: followed by a reader while it grows, held by
// another program without sharing for a while, marked hidden, deleted. No line is lost, nothing is
// re-created, and the file's attributes stay the translator's.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "gametext/untranslated_capture.h"
#include "support/temp_dir.h"

namespace {

class CaptureFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.Write("QX_Untranslated.txt", "");
    ASSERT_TRUE(capture_.Start(path_.c_str()));
  }

  // Offers string `number` with the text "text N" (each number once per capture).
  void Offer(uint32_t number) { capture_.Offer(number, (L"text " + std::to_wstring(number)).c_str()); }

  static std::string Line(uint32_t number) {
    char line[48];
    std::snprintf(line, sizeof line, "ID=%08Xh\ttext %u\n", number, number);
    return line;
  }

  TempDir dir_;
  std::string path_;
  UntranslatedCapture capture_;
};

TEST_F(CaptureFile, AReaderFollowsTheFileWhileItGrows) {
  HANDLE reader = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  std::string seen;
  for (uint32_t number = 1; number <= 3; ++number) {
    Offer(number);
    capture_.Flush();
    char buffer[256];
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(reader, buffer, sizeof buffer, &read, nullptr));
    seen.append(buffer, read);
    std::string expected;
    for (uint32_t line = 1; line <= number; ++line) expected += Line(line);
    EXPECT_EQ(seen, expected) << "after string " << number;
  }
  CloseHandle(reader);
  EXPECT_EQ(seen, Line(1) + Line(2) + Line(3));
}

TEST_F(CaptureFile, LinesWaitWhileTheFileIsHeldWithoutSharingAndNoneIsLost) {
  Offer(1);
  capture_.Flush();
  HANDLE held = CreateFileA(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Offer(2);
  Offer(3);
  capture_.Flush();  // refused: the lines stay queued
  Offer(4);
  capture_.Flush();
  CloseHandle(held);
  Offer(5);
  capture_.Flush();
  EXPECT_EQ(ReadWholeFile(path_), Line(1) + Line(2) + Line(3) + Line(4) + Line(5));
  EXPECT_TRUE(capture_.Active());
  EXPECT_EQ(capture_.Dropped(), 0u);
}

TEST_F(CaptureFile, TheFilesAttributesStayTheTranslators) {
  ASSERT_TRUE(SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_HIDDEN));
  Offer(7);
  capture_.Flush();
  EXPECT_EQ(GetFileAttributesA(path_.c_str()) & FILE_ATTRIBUTE_HIDDEN, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(ReadWholeFile(path_), Line(7));
  SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(CaptureFile, DeletingTheFileEndsTheCaptureAndItIsNotCreatedAgain) {
  Offer(1);
  capture_.Flush();
  ASSERT_TRUE(DeleteFileA(path_.c_str()));
  Offer(2);
  capture_.Flush();
  EXPECT_EQ(GetFileAttributesA(path_.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(capture_.Active());
  Offer(3);
  capture_.Flush();
  EXPECT_EQ(GetFileAttributesA(path_.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
