// The whole-file helpers on real Win32 files: share modes, attributes, positions and sizes.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>
#include <string>

#include "support/temp_dir.h"
#include "text/file_helpers.h"
#include "text/file_io.h"

namespace {

// Passed as both halves of the write offset, this value makes WriteFileBytes write at the current
// end of the file.
constexpr uint32_t kAppend = 0xFFFFFFFFu;

TEST(FileHelpers, SizesAndRangedReads) {
  TempDir dir;
  const std::string path = dir.File("data.bin");
  // With a null buffer and a count of 0, ReadFileBytes reports the file's size, or -1 when the
  // file cannot be opened.
  EXPECT_EQ(ReadFileBytes(path.c_str(), nullptr, 0, 0, 0, 0), -1);  // missing
  WriteWholeFile(path, "");
  EXPECT_EQ(ReadFileBytes(path.c_str(), nullptr, 0, 0, 0, 0), 0);
  WriteWholeFile(path, "0123456789");
  EXPECT_EQ(ReadFileBytes(path.c_str(), nullptr, 0, 0, 0, 0), 10);
  char buffer[32] = {};
  EXPECT_EQ(ReadFileBytes(path.c_str(), buffer, 4, 0, 3, 0), 3);
  EXPECT_EQ(std::string(buffer, 3), "456");
  // From offset 7 of a 10-byte file, asking for 20 bytes gives 10 - 7 = 3.
  EXPECT_EQ(ReadFileBytes(path.c_str(), buffer, 7, 0, 20, 0), 3);  // only what remains
  EXPECT_EQ(ReadFileBytes(path.c_str(), buffer, 10, 0, 5, 0), 0);  // at the end
  EXPECT_EQ(ReadFileBytes(path.c_str(), buffer, 50, 0, 5, 0), 0);  // past the end
  EXPECT_EQ(ReadFileBytes(nullptr, buffer, 0, 0, 5, 0), -1);
  const std::wstring wide(path.begin(), path.end());
  // The wide-path variant follows the same rules, including size-only calls.
  EXPECT_EQ(ReadFileBytesW(wide.c_str(), buffer, 0, 0, 2, 0), 2);
  EXPECT_EQ(ReadFileBytesW(wide.c_str(), nullptr, 0, 0, 0, 0), 10);
}

// A translator's editor may keep the dictionary open for writing while the game reads it: reads
// share the file with readers and writers. Only a program that holds it without sharing keeps
// them out.
TEST(FileHelpers, AFileOpenForWritingElsewhereIsReadUnlessHeldWithoutSharing) {
  TempDir dir;
  const std::string path = dir.File("busy.bin");
  WriteWholeFile(path, "abc");
  char buffer[8];
  // Because this handle shares reading and writing, both the read and the size query below still
  // succeed.
  HANDLE editor = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(editor, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadFileBytes(path.c_str(), buffer, 0, 0, 3, 0), 3);
  EXPECT_EQ(QueryFileSize64(path.c_str()), 3);
  CloseHandle(editor);
  // Share mode 0 denies every other open, so reads and size queries give -1 until this handle is
  // closed.
  HANDLE held = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadFileBytes(path.c_str(), buffer, 0, 0, 3, 0), -1);
  EXPECT_EQ(QueryFileSize64(path.c_str()), -1);
  CloseHandle(held);
  EXPECT_EQ(ReadFileBytes(path.c_str(), buffer, 0, 0, 3, 0), 3);
}

TEST(FileHelpers, AppendingWritesCreateOnceAndKeepAppending) {
  TempDir dir;
  const std::string path = dir.File("log.txt");
  for (int i = 0; i < 3; ++i) {
    // A count of 0 writes the string's length, 6 here, without the terminator. kOpenAlways creates
    // the file on the first pass and appends on the next two.
    EXPECT_EQ(WriteFileBytes(path.c_str(), "line\r\n", kAppend, kAppend, 0, 0, kOpenAlways), 6);
  }
  EXPECT_EQ(ReadWholeFile(path), "line\r\nline\r\nline\r\n");  // no terminators written
  EXPECT_EQ(WriteFileBytes(nullptr, "x", 0, 0, 0, 0, kOpenAlways), -1);
  EXPECT_EQ(WriteFileBytes(path.c_str(), nullptr, 0, 0, 0, 0, kOpenAlways), -1);
  // kOpenExisting refuses to create the file, so a missing file fails with -1.
  EXPECT_EQ(WriteFileBytes(dir.File("missing.txt").c_str(), "x", 0, 0, 0, 0, kOpenExisting), -1);
}

TEST(FileHelpers, WriteAtAnOffsetKeepsTheRestAndClearsReadOnly) {
  TempDir dir;
  const std::string path = dir.File("ro.txt");
  WriteWholeFile(path, "0123456789");
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  // Offset 3 and count 3 write only "abc" over "345", leaving the other 7 bytes as they were. The
  // write succeeds on a read-only file and leaves the attribute cleared.
  EXPECT_EQ(WriteFileBytes(path.c_str(), "abcXYZ", 3, 0, 3, 0, kOpenAlways), 3);
  EXPECT_EQ(ReadWholeFile(path), "012abc6789");
  EXPECT_EQ(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

// Has the shape of CreateFileA, so it can be given to the helpers in place of their open call.
HANDLE __stdcall ThrowingOpen(const char*, unsigned long, unsigned long, void*, unsigned long, unsigned long, void*) {
  throw std::runtime_error("override failed");
}

TEST(FileHelpers, AnExceptionInAnOverrideIsAFailure) {
  TempDir dir;
  WriteWholeFile(dir.File("a.txt"), "abc");
  char buffer[4];
  // The optional last argument replaces the open call, and an exception thrown by it comes back as
  // -1.
  EXPECT_EQ(ReadFileBytes(dir.File("a.txt").c_str(), buffer, 0, 0, 3, 0, ThrowingOpen), -1);
  EXPECT_EQ(WriteFileBytes(dir.File("a.txt").c_str(), "x", 0, 0, 0, 0, kOpenAlways, ThrowingOpen), -1);
}

TEST(FileIo, LogFileNameAndBuffer) {
  FileIo io;
  EXPECT_STREQ(io.LogFileName(), "");
  EXPECT_FALSE(io.HasWorkBuffer());  // nothing is allocated until a writer asks
  // Before any allocation, WorkBuffer still returns a readable empty string, while BufferCapacity
  // already reports 1 MiB.
  ASSERT_NE(io.WorkBuffer(), nullptr);
  EXPECT_EQ(io.WorkBuffer()[0], 0);
  EXPECT_EQ(io.BufferCapacity(), 1048576u);
  // A null name selects the default log name, and an empty name clears it; both calls return 1.
  EXPECT_EQ(io.SetLogFileName(nullptr), 1);
  EXPECT_STREQ(io.LogFileName(), "QXClog.log");
  EXPECT_EQ(io.SetLogFileName(""), 1);
  EXPECT_STREQ(io.LogFileName(), "");
  // A 400-character name is cut to 259 characters, so with its terminator it fits in 260.
  EXPECT_EQ(io.SetLogFileName(std::string(400, 'n').c_str()), 1);
  EXPECT_EQ(std::string(io.LogFileName()), std::string(259, 'n'));
}

}  // namespace
