// The Direct3D 11 methods the module hooks, one table per interface: each method's slot in the
// object's virtual table and the 32-bit stack arguments it takes (the object pointer included);
// and, for the typed hooks, each method's own signature. d3d11_method_slots_check.cpp holds every
// entry and signature against the interface's own declaration.
#pragma once
#include <d3d11.h>

#include "graphics/method_slot.h"

struct Device11Slots {
  static constexpr MethodSlot Release{2, 1};  // IUnknown's; also the device's identity object's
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

using DeviceReleaseFn = ULONG(STDMETHODCALLTYPE*)(IUnknown*);
using CreateTexture2DFn = HRESULT(STDMETHODCALLTYPE*)(ID3D11Device*, const D3D11_TEXTURE2D_DESC*,
                                                      const D3D11_SUBRESOURCE_DATA*, ID3D11Texture2D**);
using CreateShaderResourceViewFn = HRESULT(STDMETHODCALLTYPE*)(ID3D11Device*, ID3D11Resource*,
                                                               const D3D11_SHADER_RESOURCE_VIEW_DESC*,
                                                               ID3D11ShaderResourceView**);
using CreatePixelShaderFn = HRESULT(STDMETHODCALLTYPE*)(ID3D11Device*, const void*, SIZE_T, ID3D11ClassLinkage*,
                                                        ID3D11PixelShader**);
using PSSetShaderResourcesFn = void(STDMETHODCALLTYPE*)(ID3D11DeviceContext*, UINT, UINT,
                                                        ID3D11ShaderResourceView* const*);
using PSSetShaderFn = void(STDMETHODCALLTYPE*)(ID3D11DeviceContext*, ID3D11PixelShader*, ID3D11ClassInstance* const*,
                                               UINT);
using MapFn = HRESULT(STDMETHODCALLTYPE*)(ID3D11DeviceContext*, ID3D11Resource*, UINT, D3D11_MAP, UINT,
                                          D3D11_MAPPED_SUBRESOURCE*);
using UnmapFn = void(STDMETHODCALLTYPE*)(ID3D11DeviceContext*, ID3D11Resource*, UINT);
using CopySubresourceRegionFn = void(STDMETHODCALLTYPE*)(ID3D11DeviceContext*, ID3D11Resource*, UINT, UINT, UINT, UINT,
                                                         ID3D11Resource*, UINT, const D3D11_BOX*);
using CopyResourceFn = void(STDMETHODCALLTYPE*)(ID3D11DeviceContext*, ID3D11Resource*, ID3D11Resource*);
using UpdateSubresourceFn = void(STDMETHODCALLTYPE*)(ID3D11DeviceContext*, ID3D11Resource*, UINT, const D3D11_BOX*,
                                                     const void*, UINT, UINT);
