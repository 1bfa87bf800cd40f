// A method of a COM interface as the hooks see it: its slot in the object's virtual table and the
// 32-bit stack arguments it takes (the object pointer included). Each API's tables of these name
// the methods it hooks.
#pragma once
#include <cstdint>

struct MethodSlot {
  uint32_t slot;      // IUnknown's three methods are 0 to 2
  uint32_t argCount;
};
