// The Direct3D 9 handlers (see d3d9_backend.h for what each does): each works for the D3d9Backend
// its hook record names.
#pragma once
#include "hooking/hook_record.h"

void __stdcall Direct3DCreate9Handler(HookRecord* record, RegisterContext* context);
void __stdcall Direct3DCreate9ExHandler(HookRecord* record, RegisterContext* context);
void __stdcall CreateDeviceHandler(HookRecord* record, RegisterContext* context);
void __stdcall CreateDeviceExHandler(HookRecord* record, RegisterContext* context);
void __stdcall BeginSceneHandler(HookRecord* record, RegisterContext* context);
void __stdcall BeginSceneExHandler(HookRecord* record, RegisterContext* context);
void __stdcall SetTextureHandler(HookRecord* record, RegisterContext* context);

void __stdcall CreateTextureHandler(HookRecord* record, RegisterContext* context);
void __stdcall GetSurfaceLevelHandler(HookRecord* record, RegisterContext* context);
void __stdcall TextureLockRectHandler(HookRecord* record, RegisterContext* context);
void __stdcall TextureUnlockRectHandler(HookRecord* record, RegisterContext* context);
void __stdcall SurfaceLockRectHandler(HookRecord* record, RegisterContext* context);
void __stdcall SurfaceUnlockRectHandler(HookRecord* record, RegisterContext* context);
void __stdcall UpdateTextureHandler(HookRecord* record, RegisterContext* context);
void __stdcall UpdateSurfaceHandler(HookRecord* record, RegisterContext* context);
