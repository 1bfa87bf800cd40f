#include <gtest/gtest.h>

#include <cstring>

#include "hooking/entry_stub.h"
#include "hooking/typed_entry_stub.h"

TEST(EntryStub, BytesForARecordHandlerAndArgumentCount) {
  struct Case {
    uint32_t stub, record, handler, argCount;
    uint8_t expected[20];
  };
  const Case cases[] = {
      // handler after the stub: rel32 = handler - (stub + 13)
      {0x10000000, 0x0ABCDEF0, 0x10000100, 2,
       {0x60, 0x9C, 0x54, 0x68, 0xF0, 0xDE, 0xBC, 0x0A, 0xE8, 0xF3, 0x00, 0x00, 0x00, 0x9D, 0x61, 0xC2, 0x08, 0, 0, 0}},
      // handler before the stub: a negative displacement; no arguments: ret 0
      {0x20000000, 0x00001000, 0x10000000, 0,
       {0x60, 0x9C, 0x54, 0x68, 0x00, 0x10, 0x00, 0x00, 0xE8, 0xF3, 0xFF, 0xFF, 0xEF, 0x9D, 0x61, 0xC2, 0, 0, 0, 0}},
      // the largest count: ret 0FFF8h
      {0x00400000, 1, 0x00400000, 16382,
       {0x60, 0x9C, 0x54, 0x68, 1, 0, 0, 0, 0xE8, 0xF3, 0xFF, 0xFF, 0xFF, 0x9D, 0x61, 0xC2, 0xF8, 0xFF, 0, 0}},
  };
  for (const Case& c : cases) {
    uint8_t out[24];
    std::memset(out, 0xCC, sizeof out);
    WriteEntryStub(out, c.stub, c.record, c.handler, c.argCount);
    EXPECT_EQ(std::memcmp(out, c.expected, 20), 0) << c.argCount;
    EXPECT_EQ(out[20], 0xCC);  // nothing written past the 32-bit immediate
  }
}

TEST(EntryStub, TypedStubLoadsTheRecordIntoEaxAndJumpsToTheHandler) {
  struct Case {
    uint32_t stub, record, handler;
    uint8_t expected[10];
  };
  const Case cases[] = {
      // rel32 = handler - (stub + 10)
      {0x10000000, 0x0ABCDEF0, 0x10000100, {0xB8, 0xF0, 0xDE, 0xBC, 0x0A, 0xE9, 0xF6, 0x00, 0x00, 0x00}},
      // handler before the stub: a negative displacement
      {0x20000000, 0x00001000, 0x10000000, {0xB8, 0x00, 0x10, 0x00, 0x00, 0xE9, 0xF6, 0xFF, 0xFF, 0xEF}},
  };
  for (const Case& c : cases) {
    uint8_t out[12];
    std::memset(out, 0xCC, sizeof out);
    WriteTypedEntryStub(out, c.stub, c.record, c.handler);
    EXPECT_EQ(std::memcmp(out, c.expected, 10), 0) << std::hex << c.handler;
    EXPECT_EQ(out[10], 0xCC);
  }
}
