#include "graphics/d3d11/d3d11_backend.h"

#include "graphics/d3d11/d3d11_handlers.h"
#include "graphics/d3d11/d3d11_method_slots.h"
#include "graphics/entry_points.h"
#include "graphics/texture_identity.h"
#include "hooking/pass_through_handler.h"
#include "hooking/stack_arguments.h"

namespace {

const EntryPointRow kEntryPoints[] = {
    {L"d3d11.dll", "D3D11CreateDevice", kStackArgumentsOf<decltype(D3D11CreateDevice)>, D3D11CreateDeviceHandler},
    {L"d3d11.dll", "D3D11CreateDeviceAndSwapChain", kStackArgumentsOf<decltype(D3D11CreateDeviceAndSwapChain)>,
     D3D11CreateDeviceAndSwapChainHandler},
};

const MethodHookRow kDeviceMethods[] = {
    {Device11Slots::CreateTexture2D, CreateTexture2DHandler},
    {Device11Slots::CreateShaderResourceView, CreateShaderResourceViewHandler},
    {Device11Slots::CreatePixelShader, PassThroughHandler},
    {Device11Slots::Release, DeviceReleaseHandler},
};

const MethodHookRow kContextMethods[] = {
    {Context11Slots::Map, MapHandler},
    {Context11Slots::Unmap, UnmapHandler},
    {Context11Slots::CopySubresourceRegion, CopySubresourceRegionHandler},
    {Context11Slots::CopyResource, CopyResourceHandler},
    {Context11Slots::UpdateSubresource, UpdateSubresourceHandler},
    {Context11Slots::PSSetShaderResources, PSSetShaderResourcesHandler},
    {Context11Slots::PSSetShader, PassThroughHandler},
};

}  // namespace

void D3d11Backend::HookEntryPoints() noexcept { HookEntryPointRows(services_.hooks, kEntryPoints, this); }

void D3d11Backend::FollowDevice(ID3D11Device* device, ID3D11DeviceContext* immediate) noexcept {
  HookMethods(services_.hooks, device, kDeviceMethods, this);
  if (immediate != nullptr) {
    HookMethods(services_.hooks, immediate, kContextMethods, this);
  } else if (device != nullptr) {
    device->GetImmediateContext(&immediate);
    HookMethods(services_.hooks, immediate, kContextMethods, this);
    if (immediate != nullptr) immediate->Release();
  }
}

void D3d11Backend::Recognise(ID3D11Texture2D* texture, DXGI_FORMAT format, uint32_t key) noexcept {
  GlyphFont* font = services_.textures.FontOf(key);
  if (font == nullptr) {
    if (tags_.Of(texture) != nullptr) tags_.Write(texture, nullptr);
    return;
  }
  atlases_.NoteLayout(font, AtlasLayoutOf11(format));
  tags_.Write(texture, font);
  ID3D11Device* device = nullptr;
  texture->GetDevice(&device);
  if (device == nullptr) return;
  atlases_.Ensure(font, device);
  device->Release();
}
