// The Direct3D 9 objects the game creates, followed from the runtime's entry points down to the
// device, and the device methods that upload and bind the atlas and let devices go.
#include "graphics/d3d9/d3d9_backend.h"
#include "graphics/d3d9/d3d9_handlers.h"
#include "graphics/d3d9/d3d9_method_slots.h"
#include "graphics/device_creation_notice.h"
#include "graphics/module_work.h"
#include "hooking/pass_through_handler.h"
#include "hooking/run_handler.h"

namespace {

const MethodHookRow kDirect3D9Methods[] = {
    {Direct3D9Slots::CreateDevice, CreateDeviceHandler},
};

const MethodHookRow kDirect3D9ExMethods[] = {
    {Direct3D9ExSlots::CreateDevice, PassThroughHandler},
    {Direct3D9ExSlots::CreateDeviceEx, CreateDeviceExHandler},
};

static_assert(TypedHook<DeviceReleaseFn>::kArgCount == Device9Slots::Release.argCount);
static_assert(TypedHook<ResetFn>::kArgCount == Device9Slots::Reset.argCount);
static_assert(TypedHook<CreateTextureFn>::kArgCount == Device9Slots::CreateTexture.argCount);
static_assert(TypedHook<UpdateSurfaceFn>::kArgCount == Device9Slots::UpdateSurface.argCount);
static_assert(TypedHook<UpdateTextureFn>::kArgCount == Device9Slots::UpdateTexture.argCount);
static_assert(TypedHook<BeginSceneFn>::kArgCount == Device9Slots::BeginScene.argCount);
static_assert(TypedHook<SetTextureFn>::kArgCount == Device9Slots::SetTexture.argCount);

// Plain and 9Ex devices alike: the runtime gives both one implementation (one method table), so
// whatever one kind is hooked with serves the other too. Reset tells the kinds apart itself.
const TypedMethodHookRow kDeviceMethods[] = {
    TypedMethod<DeviceReleaseFn>(Device9Slots::Release, DeviceReleaseHandler),
    TypedMethod<ResetFn>(Device9Slots::Reset, ResetHandler),
    TypedMethod<CreateTextureFn>(Device9Slots::CreateTexture, CreateTextureHandler),
    TypedMethod<UpdateSurfaceFn>(Device9Slots::UpdateSurface, UpdateSurfaceHandler),
    TypedMethod<UpdateTextureFn>(Device9Slots::UpdateTexture, UpdateTextureHandler),
    TypedMethod<BeginSceneFn>(Device9Slots::BeginScene, BeginSceneHandler),
    TypedMethod<SetTextureFn>(Device9Slots::SetTexture, SetTextureHandler),
};

struct Create9ExArgs {
  UINT sdkVersion;
  IDirect3D9Ex** created;
};

struct CreateDeviceArgs {
  IDirect3D9* direct3d;
  UINT adapter;
  D3DDEVTYPE type;
  HWND focusWindow;
  DWORD behaviour;
  D3DPRESENT_PARAMETERS* presentation;
  IDirect3DDevice9** created;
};

struct CreateDeviceExArgs {
  IDirect3D9Ex* direct3d;
  UINT adapter;
  D3DDEVTYPE type;
  HWND focusWindow;
  DWORD behaviour;
  D3DPRESENT_PARAMETERS* presentation;
  D3DDISPLAYMODEEX* fullscreenMode;
  IDirect3DDevice9Ex** created;
};

// What a creation made, read only when it succeeded: a failed one leaves its out-parameter as the
// game had it, often a stale object or an uninitialised local.
template <typename T>
T* Created(uint32_t result, T** out) {
  return SUCCEEDED(static_cast<HRESULT>(result)) && out != nullptr ? *out : nullptr;
}

bool IsExDevice(IDirect3DDevice9* device) {
  IDirect3DDevice9Ex* ex = nullptr;
  if (FAILED(device->QueryInterface(IID_IDirect3DDevice9Ex, reinterpret_cast<void**>(&ex))) || ex == nullptr) {
    return false;
  }
  ex->Release();
  return true;
}

}  // namespace

void __stdcall Direct3DCreate9Handler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<D3d9Backend>(record, context, [&](D3d9Backend& d3d9, auto callOriginal) {
    auto* direct3d = reinterpret_cast<IDirect3D9*>(callOriginal());
    d3d9.Follow(direct3d, kDirect3D9Methods);
  });
}

void __stdcall Direct3DCreate9ExHandler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<D3d9Backend>(record, context, [&](D3d9Backend& d3d9, auto callOriginal) {
    auto& args = ArgumentsOf<Create9ExArgs>(context);
    const uint32_t result = callOriginal();
    d3d9.Follow(Created(result, args.created), kDirect3D9ExMethods);
  });
}

// A new device leaves the glyph cache as it is: the coordinates the game already laid out stay
// valid, and the device's atlases are filled from the live cells when they are made.
void __stdcall CreateDeviceHandler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<D3d9Backend>(record, context, [&](D3d9Backend& d3d9, auto callOriginal) {
    auto& args = ArgumentsOf<CreateDeviceArgs>(context);
    const uint32_t result = callOriginal();
    d3d9.Follow(Created(result, args.created), kDeviceMethods);
    d3d9.Services().deviceCreation.DeviceCreated();
  });
}

void __stdcall CreateDeviceExHandler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<D3d9Backend>(record, context, [&](D3d9Backend& d3d9, auto callOriginal) {
    auto& args = ArgumentsOf<CreateDeviceExArgs>(context);
    const uint32_t result = callOriginal();
    d3d9.Follow(Created(result, args.created), kDeviceMethods);
    d3d9.Services().deviceCreation.DeviceCreated();
  });
}

// Every Release of a device says how many references are left: the one moment the module can tell
// that only its atlases still hold the device.
ULONG QX_TYPED_HANDLER DeviceReleaseHandler(HookRecord* record, IDirect3DDevice9* device) {
  const ULONG remaining = Original<DeviceReleaseFn>(record)(device);
  if (D3d9Backend* d3d9 = OwnerOf<D3d9Backend>(record)) d3d9->Atlases().DeviceReleased(device, remaining);
  return remaining;
}

// A plain device resets only once no default-pool resource lives; a 9Ex device keeps them.
HRESULT QX_TYPED_HANDLER ResetHandler(HookRecord* record, IDirect3DDevice9* device,
                                      D3DPRESENT_PARAMETERS* presentation) {
  D3d9Backend* d3d9 = OwnerOf<D3d9Backend>(record);
  if (d3d9 != nullptr && !InModuleWork() && d3d9->Atlases().HasAtlasesOn(device) && !IsExDevice(device)) {
    d3d9->Atlases().BeforeReset(device);
  }
  return Original<ResetFn>(record)(device, presentation);
}

// Plain devices: the glyphs are written after the device's own BeginScene has returned.
HRESULT QX_TYPED_HANDLER BeginSceneHandler(HookRecord* record, IDirect3DDevice9* device) {
  const HRESULT result = Original<BeginSceneFn>(record)(device);
  D3d9Backend* d3d9 = OwnerOf<D3d9Backend>(record);
  if (d3d9 != nullptr && !InModuleWork()) d3d9->Atlases().Upload(device);
  return result;
}

// A texture tagged as a font texture is bound as its font's atlas on this device (of the font's
// current layout, even when that atlas cannot be had: then the stage gets no texture). Only the
// marked objects are asked for their tag; any other texture goes straight to the runtime.
HRESULT QX_TYPED_HANDLER SetTextureHandler(HookRecord* record, IDirect3DDevice9* device, DWORD stage,
                                           IDirect3DBaseTexture9* texture) {
  D3d9Backend* d3d9 = OwnerOf<D3d9Backend>(record);
  if (d3d9 != nullptr && d3d9->Marks().MayContain(texture)) texture = d3d9->Binding(device, texture);
  return Original<SetTextureFn>(record)(device, stage, texture);
}
