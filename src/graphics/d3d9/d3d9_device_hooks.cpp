// The Direct3D 9 objects the game creates, followed from the runtime's entry points down to the
// device, and the device methods that upload and bind the atlas.
#include "glyphs/glyph_font.h"
#include "graphics/d3d9/atlas9.h"
#include "graphics/d3d9/d3d9_handlers.h"
#include "hooking/pass_through_handler.h"
#include "graphics/method_hooks.h"
#include "graphics/private_data.h"
#include "hooking/run_handler.h"

namespace {

const MethodHookRow kDirect3D9Methods[] = {
    {16, 7, CreateDeviceHandler},
};

const MethodHookRow kDirect3D9ExMethods[] = {
    {16, 7, PassThroughHandler},
    {20, 8, CreateDeviceExHandler},
};

const MethodHookRow kPlainDeviceMethods[] = {
    {16, 2, PassThroughHandler},    // Reset
    {17, 5, PassThroughHandler},    // Present
    {23, 9, CreateTextureHandler},  //
    {30, 5, UpdateSurfaceHandler},  //
    {31, 3, UpdateTextureHandler},  //
    {41, 1, BeginSceneHandler},     //
    {106, 3, PassThroughHandler},   // CreatePixelShader
    {65, 3, SetTextureHandler},     //
};

const MethodHookRow kExDeviceMethods[] = {
    {17, 5, PassThroughHandler},  // Present
    {23, 9, CreateTextureHandler},
    {41, 1, BeginSceneExHandler},
    {65, 3, SetTextureHandler},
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
  RunHandler(record, context, [&](auto callOriginal) {
    auto* direct3d = reinterpret_cast<IDirect3D9*>(callOriginal());
    HookMethods(direct3d, kDirect3D9Methods);
  });
}

void __stdcall Direct3DCreate9ExHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    auto& args = ArgumentsOf<Create9ExArgs>(context);
    callOriginal();
    HookMethods(Created(args.created), kDirect3D9ExMethods);
  });
}

void __stdcall CreateDeviceHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    auto& args = ArgumentsOf<CreateDeviceArgs>(context);
    // A new device starts from an empty atlas: the old device's atlases go, the caches restart.
    ReleaseAtlasesAndResetCaches9();
    callOriginal();
    HookMethods(Created(args.created), kPlainDeviceMethods);
  });
}

void __stdcall CreateDeviceExHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    auto& args = ArgumentsOf<CreateDeviceExArgs>(context);
    callOriginal();
    HookMethods(Created(args.created), kExDeviceMethods);
  });
}

// Plain devices: the glyphs are written after the device's own BeginScene has returned.
void __stdcall BeginSceneHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    callOriginal();
    UploadAtlases9();
  });
}

// Devices of the 9Ex runtime: the rows are sent before the scene begins.
void __stdcall BeginSceneExHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    UploadAtlas9Ex(ArgumentsOf<DeviceArgs>(context).device);
    callOriginal();
  });
}

// A texture tagged as a font texture is bound as its font's atlas (of the font's current format,
// even when that atlas does not exist: then the stage gets no texture).
void __stdcall SetTextureHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    auto& args = ArgumentsOf<SetTextureArgs>(context);
    GlyphFont* font = nullptr;
    if (args.texture != nullptr && ReadTag(args.texture, kFontTextureTag, &font) && font != nullptr) {
      args.texture = AtlasTextureFor(font);
    }
    callOriginal();
  });
}
