// Every slot of d3d9_method_slots.h against the interfaces' C declarations (nothing to run).
#define CINTERFACE
#include <d3d9.h>

#include "graphics/d3d9/d3d9_method_slots.h"
#include "graphics/method_slot_check.h"

// The macro is given the C virtual-table struct that CINTERFACE makes d3d9.h declare, the slot
// table and the method's name, so each row holds that slot table entry against the interface's own
// member.
QX_CHECK_METHOD_SLOT(IDirect3D9Vtbl, Direct3D9Slots, CreateDevice);
// IDirect3D9Ex keeps IDirect3D9's methods first, so CreateDevice is slot 16 in both tables. Its 7
// arguments are the object pointer and six parameters, and CreateDeviceEx adds a display-mode
// pointer for 8.
QX_CHECK_METHOD_SLOT(IDirect3D9ExVtbl, Direct3D9ExSlots, CreateDevice);
QX_CHECK_METHOD_SLOT(IDirect3D9ExVtbl, Direct3D9ExSlots, CreateDeviceEx);

QX_CHECK_METHOD_SLOT(IDirect3DDevice9Vtbl, Device9Slots, Release);
QX_CHECK_METHOD_SLOT(IDirect3DDevice9Vtbl, Device9Slots, Reset);
QX_CHECK_METHOD_SLOT(IDirect3DDevice9Vtbl, Device9Slots, CreateTexture);
QX_CHECK_METHOD_SLOT(IDirect3DDevice9Vtbl, Device9Slots, UpdateSurface);
QX_CHECK_METHOD_SLOT(IDirect3DDevice9Vtbl, Device9Slots, UpdateTexture);
QX_CHECK_METHOD_SLOT(IDirect3DDevice9Vtbl, Device9Slots, BeginScene);
QX_CHECK_METHOD_SLOT(IDirect3DDevice9Vtbl, Device9Slots, SetTexture);
// A device of the 9Ex runtime is hooked with the same rows.
QX_CHECK_METHOD_SLOT(IDirect3DDevice9ExVtbl, Device9Slots, Release);
QX_CHECK_METHOD_SLOT(IDirect3DDevice9ExVtbl, Device9Slots, Reset);
QX_CHECK_METHOD_SLOT(IDirect3DDevice9ExVtbl, Device9Slots, UpdateSurface);
QX_CHECK_METHOD_SLOT(IDirect3DDevice9ExVtbl, Device9Slots, UpdateTexture);
QX_CHECK_METHOD_SLOT(IDirect3DDevice9ExVtbl, Device9Slots, CreateTexture);
QX_CHECK_METHOD_SLOT(IDirect3DDevice9ExVtbl, Device9Slots, BeginScene);
QX_CHECK_METHOD_SLOT(IDirect3DDevice9ExVtbl, Device9Slots, SetTexture);

QX_CHECK_METHOD_SLOT(IDirect3DTexture9Vtbl, Texture9Slots, GetSurfaceLevel);
QX_CHECK_METHOD_SLOT(IDirect3DTexture9Vtbl, Texture9Slots, LockRect);
QX_CHECK_METHOD_SLOT(IDirect3DTexture9Vtbl, Texture9Slots, UnlockRect);

// A surface's LockRect has no level parameter, so it takes 4 arguments against the texture's 5,
// and its UnlockRect takes only the object pointer.
QX_CHECK_METHOD_SLOT(IDirect3DSurface9Vtbl, Surface9Slots, LockRect);
QX_CHECK_METHOD_SLOT(IDirect3DSurface9Vtbl, Surface9Slots, UnlockRect);
