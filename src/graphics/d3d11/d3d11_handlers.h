// The Direct3D 11 handlers (see d3d11_backend.h for what each does): each works for the
// D3d11Backend its hook record names. The methods' handlers are typed (typed_hook.h): entered with
// the method's own arguments, they run the original once, through Original<Fn>, and let no
// exception out (everything they call is noexcept).
#pragma once
#include <d3d11.h>

#include "hooking/hook_record.h"
#include "hooking/typed_hook.h"

// The creation functions (a call per device): register-saving hooks.
void __stdcall D3D11CreateDeviceHandler(HookRecord* record, RegisterContext* context);
void __stdcall D3D11CreateDeviceAndSwapChainHandler(HookRecord* record, RegisterContext* context);

ULONG QX_TYPED_HANDLER DeviceReleaseHandler(HookRecord* record, IUnknown* object);
HRESULT QX_TYPED_HANDLER CreateTexture2DHandler(HookRecord* record, ID3D11Device* device,
                                                const D3D11_TEXTURE2D_DESC* desc,
                                                const D3D11_SUBRESOURCE_DATA* initialData,
                                                ID3D11Texture2D** texture);
HRESULT QX_TYPED_HANDLER CreateShaderResourceViewHandler(HookRecord* record, ID3D11Device* device,
                                                         ID3D11Resource* resource,
                                                         const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                                         ID3D11ShaderResourceView** view);

HRESULT QX_TYPED_HANDLER MapHandler(HookRecord* record, ID3D11DeviceContext* context, ID3D11Resource* resource,
                                    UINT subresource, D3D11_MAP mapType, UINT mapFlags,
                                    D3D11_MAPPED_SUBRESOURCE* mapped);
void QX_TYPED_HANDLER UnmapHandler(HookRecord* record, ID3D11DeviceContext* context, ID3D11Resource* resource,
                                   UINT subresource);
void QX_TYPED_HANDLER UpdateSubresourceHandler(HookRecord* record, ID3D11DeviceContext* context,
                                               ID3D11Resource* destination, UINT destinationSubresource,
                                               const D3D11_BOX* destinationBox, const void* sourceData,
                                               UINT sourceRowPitch, UINT sourceDepthPitch);
void QX_TYPED_HANDLER CopyResourceHandler(HookRecord* record, ID3D11DeviceContext* context,
                                          ID3D11Resource* destination, ID3D11Resource* source);
void QX_TYPED_HANDLER CopySubresourceRegionHandler(HookRecord* record, ID3D11DeviceContext* context,
                                                   ID3D11Resource* destination, UINT destinationSubresource, UINT x,
                                                   UINT y, UINT z, ID3D11Resource* source, UINT sourceSubresource,
                                                   const D3D11_BOX* sourceBox);
void QX_TYPED_HANDLER PSSetShaderResourcesHandler(HookRecord* record, ID3D11DeviceContext* context, UINT startSlot,
                                                  UINT viewCount, ID3D11ShaderResourceView* const* views);
