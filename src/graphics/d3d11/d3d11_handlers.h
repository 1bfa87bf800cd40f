// The Direct3D 11 handlers (see d3d11_backend.h for what each does): each works for the
// D3d11Backend its hook record names.
#pragma once
#include "hooking/hook_record.h"

void __stdcall D3D11CreateDeviceHandler(HookRecord* record, RegisterContext* context);
void __stdcall D3D11CreateDeviceAndSwapChainHandler(HookRecord* record, RegisterContext* context);

void __stdcall CreateTexture2DHandler(HookRecord* record, RegisterContext* context);
void __stdcall CreateShaderResourceViewHandler(HookRecord* record, RegisterContext* context);
void __stdcall DeviceReleaseHandler(HookRecord* record, RegisterContext* context);

void __stdcall MapHandler(HookRecord* record, RegisterContext* context);
void __stdcall UnmapHandler(HookRecord* record, RegisterContext* context);
void __stdcall UpdateSubresourceHandler(HookRecord* record, RegisterContext* context);
void __stdcall CopyResourceHandler(HookRecord* record, RegisterContext* context);
void __stdcall CopySubresourceRegionHandler(HookRecord* record, RegisterContext* context);
void __stdcall PSSetShaderResourcesHandler(HookRecord* record, RegisterContext* context);
