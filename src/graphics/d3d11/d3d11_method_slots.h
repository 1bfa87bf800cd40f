// The Direct3D 11 methods the module hooks, one table per interface: each method's slot in the
// object's virtual table and the 32-bit stack arguments it takes (the object pointer included).
// d3d11_method_slots_check.cpp holds every entry against the interface's own declaration.
#pragma once
#include "graphics/method_slot.h"

struct Device11Slots {
  static constexpr MethodSlot Release{2, 1};  // IUnknown's
  static constexpr MethodSlot CreateTexture2D{5, 4};
  static constexpr MethodSlot CreateShaderResourceView{7, 4};
  static constexpr MethodSlot CreatePixelShader{15, 5};
};

struct Context11Slots {
  static constexpr MethodSlot PSSetShaderResources{8, 4};
  static constexpr MethodSlot PSSetShader{9, 4};
  static constexpr MethodSlot Map{14, 6};
  static constexpr MethodSlot Unmap{15, 3};
  static constexpr MethodSlot CopySubresourceRegion{46, 9};
  static constexpr MethodSlot CopyResource{47, 3};
  static constexpr MethodSlot UpdateSubresource{48, 7};
};
