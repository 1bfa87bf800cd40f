// Every slot of d3d11_method_slots.h against the interfaces' C declarations (nothing to run).
#define CINTERFACE
#include <d3d11.h>

#include "graphics/d3d11/d3d11_method_slots.h"
#include "graphics/method_slot_check.h"

QX_CHECK_METHOD_SLOT(ID3D11DeviceVtbl, Device11Slots, Release);
QX_CHECK_METHOD_SLOT(ID3D11DeviceVtbl, Device11Slots, CreateTexture2D);
QX_CHECK_METHOD_SLOT(ID3D11DeviceVtbl, Device11Slots, CreateShaderResourceView);
QX_CHECK_METHOD_SLOT(ID3D11DeviceVtbl, Device11Slots, CreatePixelShader);

QX_CHECK_METHOD_SLOT(ID3D11DeviceContextVtbl, Context11Slots, PSSetShaderResources);
QX_CHECK_METHOD_SLOT(ID3D11DeviceContextVtbl, Context11Slots, PSSetShader);
QX_CHECK_METHOD_SLOT(ID3D11DeviceContextVtbl, Context11Slots, Map);
QX_CHECK_METHOD_SLOT(ID3D11DeviceContextVtbl, Context11Slots, Unmap);
QX_CHECK_METHOD_SLOT(ID3D11DeviceContextVtbl, Context11Slots, CopySubresourceRegion);
QX_CHECK_METHOD_SLOT(ID3D11DeviceContextVtbl, Context11Slots, CopyResource);
QX_CHECK_METHOD_SLOT(ID3D11DeviceContextVtbl, Context11Slots, UpdateSubresource);
