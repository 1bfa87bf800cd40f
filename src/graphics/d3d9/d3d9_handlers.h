// The Direct3D 9 handlers (see d3d9_backend.h for what each does): each works for the D3d9Backend
// its hook record names. The creation handlers take the register context (they run a few times per
// game); the methods a game calls every frame have typed handlers with the method's own signature.
#pragma once
#include <d3d9.h>

#include "hooking/hook_record.h"
#include "hooking/typed_hook.h"

// Direct3DCreate9 returns the IDirect3D9 object itself rather than an HRESULT, so the pointer the
// original call returns is what gets followed for CreateDevice.
void __stdcall Direct3DCreate9Handler(HookRecord* record, RegisterContext* context);
// Only a creation whose HRESULT succeeded has its out-parameter read and followed; a failed one
// can leave a stale or uninitialised pointer there.
void __stdcall Direct3DCreate9ExHandler(HookRecord* record, RegisterContext* context);
// Only a device that was actually created gets the device rows hooked. The device-creation notice
// is sent after the original call returns, whether the creation succeeded or failed.
void __stdcall CreateDeviceHandler(HookRecord* record, RegisterContext* context);
// A 9Ex device is hooked with the same rows as a plain device, since both share one method table;
// Reset later tells the two kinds apart.
void __stdcall CreateDeviceExHandler(HookRecord* record, RegisterContext* context);

using DeviceReleaseFn = ULONG(__stdcall*)(IDirect3DDevice9*);
using ResetFn = HRESULT(__stdcall*)(IDirect3DDevice9*, D3DPRESENT_PARAMETERS*);
using CreateTextureFn = HRESULT(__stdcall*)(IDirect3DDevice9*, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                            IDirect3DTexture9**, HANDLE*);
using UpdateSurfaceFn = HRESULT(__stdcall*)(IDirect3DDevice9*, IDirect3DSurface9*, const RECT*, IDirect3DSurface9*,
                                            const POINT*);
using UpdateTextureFn = HRESULT(__stdcall*)(IDirect3DDevice9*, IDirect3DBaseTexture9*, IDirect3DBaseTexture9*);
using BeginSceneFn = HRESULT(__stdcall*)(IDirect3DDevice9*);
using SetTextureFn = HRESULT(__stdcall*)(IDirect3DDevice9*, DWORD, IDirect3DBaseTexture9*);
using GetSurfaceLevelFn = HRESULT(__stdcall*)(IDirect3DTexture9*, UINT, IDirect3DSurface9**);
using TextureLockRectFn = HRESULT(__stdcall*)(IDirect3DTexture9*, UINT, D3DLOCKED_RECT*, const RECT*, DWORD);
using TextureUnlockRectFn = HRESULT(__stdcall*)(IDirect3DTexture9*, UINT);
using SurfaceLockRectFn = HRESULT(__stdcall*)(IDirect3DSurface9*, D3DLOCKED_RECT*, const RECT*, DWORD);
using SurfaceUnlockRectFn = HRESULT(__stdcall*)(IDirect3DSurface9*);

// The parameter lists of the typed handlers must match the Fn aliases above; the device ones are
// checked by argument count against the method slots. Release calls the original first, because
// the count it returns is what decides whether only the atlases still hold the device.
ULONG QX_TYPED_HANDLER DeviceReleaseHandler(HookRecord* record, IDirect3DDevice9* device);
// Atlases go only on a device that has them, outside module work, and only when it is not 9Ex; the
// QueryInterface test runs last, after the cheaper checks.
HRESULT QX_TYPED_HANDLER ResetHandler(HookRecord* record, IDirect3DDevice9* device,
                                      D3DPRESENT_PARAMETERS* presentation);
HRESULT QX_TYPED_HANDLER CreateTextureHandler(HookRecord* record, IDirect3DDevice9* device, UINT width, UINT height,
                                              UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DTexture9** created, HANDLE* shared);
HRESULT QX_TYPED_HANDLER UpdateSurfaceHandler(HookRecord* record, IDirect3DDevice9* device, IDirect3DSurface9* source,
                                              const RECT* sourceRect, IDirect3DSurface9* destination,
                                              const POINT* destinationPoint);
HRESULT QX_TYPED_HANDLER UpdateTextureHandler(HookRecord* record, IDirect3DDevice9* device,
                                              IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* destination);
// The original's result is returned unchanged; the upload that follows it is skipped during module
// work.
HRESULT QX_TYPED_HANDLER BeginSceneHandler(HookRecord* record, IDirect3DDevice9* device);
// A marked texture can be swapped for null when its font's atlas cannot be made, which leaves the
// stage with no texture.
HRESULT QX_TYPED_HANDLER SetTextureHandler(HookRecord* record, IDirect3DDevice9* device, DWORD stage,
                                           IDirect3DBaseTexture9* texture);

HRESULT QX_TYPED_HANDLER GetSurfaceLevelHandler(HookRecord* record, IDirect3DTexture9* texture, UINT level,
                                                IDirect3DSurface9** surface);
HRESULT QX_TYPED_HANDLER TextureLockRectHandler(HookRecord* record, IDirect3DTexture9* texture, UINT level,
                                                D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
HRESULT QX_TYPED_HANDLER TextureUnlockRectHandler(HookRecord* record, IDirect3DTexture9* texture, UINT level);
HRESULT QX_TYPED_HANDLER SurfaceLockRectHandler(HookRecord* record, IDirect3DSurface9* surface,
                                                D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
HRESULT QX_TYPED_HANDLER SurfaceUnlockRectHandler(HookRecord* record, IDirect3DSurface9* surface);
