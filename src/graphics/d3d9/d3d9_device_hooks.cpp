// The Direct3D 9 objects the game creates, followed from the runtime's entry points down to the
// device, and the device methods that upload and bind the atlas.
#include "graphics/d3d9/d3d9_backend.h"
#include "graphics/d3d9/d3d9_handlers.h"
#include "graphics/d3d9/d3d9_method_slots.h"
#include "graphics/device_creation_notice.h"
#include "graphics/private_data.h"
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

const MethodHookRow kPlainDeviceMethods[] = {
    {Device9Slots::Reset, PassThroughHandler},
    {Device9Slots::Present, PassThroughHandler},
    {Device9Slots::CreateTexture, CreateTextureHandler},
    {Device9Slots::UpdateSurface, UpdateSurfaceHandler},
    {Device9Slots::UpdateTexture, UpdateTextureHandler},
    {Device9Slots::BeginScene, BeginSceneHandler},
    {Device9Slots::CreatePixelShader, PassThroughHandler},
    {Device9Slots::SetTexture, SetTextureHandler},
};

const MethodHookRow kExDeviceMethods[] = {
    {Device9Slots::Present, PassThroughHandler},
    {Device9Slots::CreateTexture, CreateTextureHandler},
    {Device9Slots::BeginScene, BeginSceneExHandler},
    {Device9Slots::SetTexture, SetTextureHandler},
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

struct DeviceArgs {
  IDirect3DDevice9* device;
};

struct SetTextureArgs {
  IDirect3DDevice9* device;
  DWORD stage;
  IDirect3DBaseTexture9* texture;
};

template <typename T>
T* Created(T** out) {
  return out != nullptr ? *out : nullptr;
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
    callOriginal();
    d3d9.Follow(Created(args.created), kDirect3D9ExMethods);
  });
}

void __stdcall CreateDeviceHandler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<D3d9Backend>(record, context, [&](D3d9Backend& d3d9, auto callOriginal) {
    auto& args = ArgumentsOf<CreateDeviceArgs>(context);
    // A new device starts from an empty atlas: the old device's atlases go, the caches restart.
    d3d9.Atlases().ReleaseAllAndResetCaches();
    callOriginal();
    d3d9.Follow(Created(args.created), kPlainDeviceMethods);
    d3d9.Services().deviceCreation.DeviceCreated();
  });
}

void __stdcall CreateDeviceExHandler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<D3d9Backend>(record, context, [&](D3d9Backend& d3d9, auto callOriginal) {
    auto& args = ArgumentsOf<CreateDeviceExArgs>(context);
    callOriginal();
    d3d9.Follow(Created(args.created), kExDeviceMethods);
    d3d9.Services().deviceCreation.DeviceCreated();
  });
}

// Plain devices: the glyphs are written after the device's own BeginScene has returned.
void __stdcall BeginSceneHandler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<D3d9Backend>(record, context, [&](D3d9Backend& d3d9, auto callOriginal) {
    callOriginal();
    d3d9.Atlases().Upload();
  });
}

// Devices of the 9Ex runtime: the rows are sent before the scene begins.
void __stdcall BeginSceneExHandler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<D3d9Backend>(record, context, [&](D3d9Backend& d3d9, auto callOriginal) {
    if (ArgumentsOf<DeviceArgs>(context).device != nullptr) d3d9.Atlases().Upload();
    callOriginal();
  });
}

// A texture tagged as a font texture is bound as its font's atlas (of the font's current layout,
// even when that atlas does not exist: then the stage gets no texture).
void __stdcall SetTextureHandler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<D3d9Backend>(record, context, [&](D3d9Backend& d3d9, auto callOriginal) {
    auto& args = ArgumentsOf<SetTextureArgs>(context);
    GlyphFont* font = nullptr;
    if (args.texture != nullptr && ReadTag(args.texture, kFontTextureTag, &font) && font != nullptr) {
      args.texture = d3d9.Atlases().AtlasTextureFor(font);
    }
    callOriginal();
  });
}
