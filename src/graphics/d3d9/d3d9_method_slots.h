// The Direct3D 9 methods the module hooks, one table per interface: each method's slot in the
// object's virtual table and the 32-bit stack arguments it takes (the object pointer included).
// d3d9_method_slots_check.cpp holds every entry against the interface's own declaration.
#pragma once
#include "graphics/method_slot.h"

struct Direct3D9Slots {
  static constexpr MethodSlot CreateDevice{16, 7};
};

struct Direct3D9ExSlots {
  static constexpr MethodSlot CreateDevice{16, 7};
  static constexpr MethodSlot CreateDeviceEx{20, 8};
};

// A device of the 9Ex runtime has the same slots for these.
struct Device9Slots {
  static constexpr MethodSlot Release{2, 1};  // IUnknown's
  static constexpr MethodSlot Reset{16, 2};
  static constexpr MethodSlot CreateTexture{23, 9};
  static constexpr MethodSlot UpdateSurface{30, 5};
  static constexpr MethodSlot UpdateTexture{31, 3};
  static constexpr MethodSlot BeginScene{41, 1};
  static constexpr MethodSlot SetTexture{65, 3};
};

struct Texture9Slots {
  static constexpr MethodSlot GetSurfaceLevel{18, 3};
  static constexpr MethodSlot LockRect{19, 5};
  static constexpr MethodSlot UnlockRect{20, 2};
};

struct Surface9Slots {
  static constexpr MethodSlot LockRect{13, 4};
  static constexpr MethodSlot UnlockRect{14, 1};
};
