// Every slot and signature of d3d11_method_slots.h against the interfaces' C declarations
// (nothing to run).
#define CINTERFACE
#include <d3d11.h>

#include <type_traits>

#include "graphics/d3d11/d3d11_method_slots.h"
#include "graphics/method_slot_check.h"

// Each line holds one member of a slot table against the interface's virtual-table struct from the
// CINTERFACE headers, by method name. The argument counts include the object pointer, so Release's
// 1 is the object alone.
QX_CHECK_METHOD_SLOT(ID3D11DeviceVtbl, Device11Slots, Release);
QX_CHECK_METHOD_SLOT(ID3D11DeviceVtbl, Device11Slots, CreateTexture2D);
QX_CHECK_METHOD_SLOT(ID3D11DeviceVtbl, Device11Slots, CreateShaderResourceView);
QX_CHECK_METHOD_SLOT(ID3D11DeviceVtbl, Device11Slots, CreatePixelShader);
// Release is held against IUnknown's table as well, since the same slot serves the device's
// identity object.
QX_CHECK_METHOD_SLOT(IUnknownVtbl, Device11Slots, Release);

QX_CHECK_METHOD_SLOT(ID3D11DeviceContextVtbl, Context11Slots, PSSetShaderResources);
QX_CHECK_METHOD_SLOT(ID3D11DeviceContextVtbl, Context11Slots, PSSetShader);
QX_CHECK_METHOD_SLOT(ID3D11DeviceContextVtbl, Context11Slots, Map);
QX_CHECK_METHOD_SLOT(ID3D11DeviceContextVtbl, Context11Slots, Unmap);
// CopySubresourceRegion's 9 are the context and its eight parameters; Map's 6 are the context and
// five.
QX_CHECK_METHOD_SLOT(ID3D11DeviceContextVtbl, Context11Slots, CopySubresourceRegion);
QX_CHECK_METHOD_SLOT(ID3D11DeviceContextVtbl, Context11Slots, CopyResource);
QX_CHECK_METHOD_SLOT(ID3D11DeviceContextVtbl, Context11Slots, UpdateSubresource);

// A typed handler is entered with the caller's stack as the method's declaration lays it out.
#define QX_CHECK_METHOD_TYPE(Vtbl, Method, Fn) \
  static_assert(std::is_same_v<decltype(Vtbl::Method), Fn>, #Fn ": not the signature of " #Vtbl "::" #Method)

// With CINTERFACE every member of a Vtbl struct is a function pointer, so decltype of the member
// is the exact pointer type to compare. Release is compared on IUnknownVtbl, whose parameter is
// the IUnknown* that DeviceReleaseFn takes.
QX_CHECK_METHOD_TYPE(IUnknownVtbl, Release, DeviceReleaseFn);
QX_CHECK_METHOD_TYPE(ID3D11DeviceVtbl, CreateTexture2D, CreateTexture2DFn);
QX_CHECK_METHOD_TYPE(ID3D11DeviceVtbl, CreateShaderResourceView, CreateShaderResourceViewFn);
QX_CHECK_METHOD_TYPE(ID3D11DeviceVtbl, CreatePixelShader, CreatePixelShaderFn);
QX_CHECK_METHOD_TYPE(ID3D11DeviceContextVtbl, PSSetShaderResources, PSSetShaderResourcesFn);
QX_CHECK_METHOD_TYPE(ID3D11DeviceContextVtbl, PSSetShader, PSSetShaderFn);
QX_CHECK_METHOD_TYPE(ID3D11DeviceContextVtbl, Map, MapFn);
QX_CHECK_METHOD_TYPE(ID3D11DeviceContextVtbl, Unmap, UnmapFn);
QX_CHECK_METHOD_TYPE(ID3D11DeviceContextVtbl, CopySubresourceRegion, CopySubresourceRegionFn);
QX_CHECK_METHOD_TYPE(ID3D11DeviceContextVtbl, CopyResource, CopyResourceFn);
QX_CHECK_METHOD_TYPE(ID3D11DeviceContextVtbl, UpdateSubresource, UpdateSubresourceFn);
