// The Direct3D 11 objects the game creates, followed from the runtime's entry points to the device
// and its immediate context; the methods that create views and bind them; the device's Release.
#include "graphics/d3d11/d3d11_backend.h"
#include "graphics/d3d11/d3d11_handlers.h"
#include "graphics/d3d11/d3d11_method_slots.h"
#include "graphics/device_creation_notice.h"
#include "graphics/method_hooks.h"
#include "graphics/module_work.h"
#include "hooking/run_handler.h"

namespace {

// The parameters both creation functions share, before and after the swap chain's two.
struct DeviceRequest {
  IDXGIAdapter* adapter;
  D3D_DRIVER_TYPE driverType;
  HMODULE software;
  UINT flags;
  const D3D_FEATURE_LEVEL* featureLevels;
  UINT featureLevelCount;
  UINT sdkVersion;
};
struct DeviceOutputs {
  ID3D11Device** device;
  D3D_FEATURE_LEVEL* featureLevel;
  ID3D11DeviceContext** immediateContext;
};

struct CreateDeviceArgs {
  DeviceRequest request;
  DeviceOutputs outputs;
};

struct CreateDeviceAndSwapChainArgs {
  DeviceRequest request;
  const DXGI_SWAP_CHAIN_DESC* swapChainDesc;
  IDXGISwapChain** swapChain;
  DeviceOutputs outputs;
};

static_assert(sizeof(CreateDeviceArgs) == 10 * 4 && sizeof(CreateDeviceAndSwapChainArgs) == 12 * 4,
              "one 32-bit stack slot per parameter");

// The device and immediate context a successful creation handed out. A failed one may have left
// anything in the outputs: nothing is read from them then.
void FollowDevice(D3d11Backend& d3d11, HRESULT result, const DeviceOutputs& outputs) {
  if (FAILED(result)) return;
  d3d11.FollowDevice(outputs.device != nullptr ? *outputs.device : nullptr,
                     outputs.immediateContext != nullptr ? *outputs.immediateContext : nullptr);
}

}  // namespace

void __stdcall D3D11CreateDeviceHandler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<D3d11Backend>(record, context, [&](D3d11Backend& d3d11, auto callOriginal) {
    auto& args = ArgumentsOf<CreateDeviceArgs>(context);
    const HRESULT result = static_cast<HRESULT>(callOriginal());
    FollowDevice(d3d11, result, args.outputs);
    d3d11.Services().deviceCreation.DeviceCreated();
  });
}

void __stdcall D3D11CreateDeviceAndSwapChainHandler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<D3d11Backend>(record, context, [&](D3d11Backend& d3d11, auto callOriginal) {
    auto& args = ArgumentsOf<CreateDeviceAndSwapChainArgs>(context);
    const HRESULT result = static_cast<HRESULT>(callOriginal());
    FollowDevice(d3d11, result, args.outputs);
    d3d11.Services().deviceCreation.DeviceCreated();
  });
}

// Every Release of the device, through any of its interfaces: the module's own pass straight.
ULONG QX_TYPED_HANDLER DeviceReleaseHandler(HookRecord* record, IUnknown* object) {
  const ULONG remaining = Original<DeviceReleaseFn>(record)(object);
  D3d11Backend* d3d11 = OwnerOf<D3d11Backend>(record);
  // Only the pointer is compared from here on: the device may be gone.
  if (d3d11 != nullptr && !InModuleWork()) d3d11->Devices().Released(object, remaining);
  return remaining;
}

// A view of a font texture is made a view of the atlas: with the game's description (in the
// atlas's format, its one mip level) or, without one, the atlas's default view. The game's
// description is left as it was; the runtime reads a copy. Every view made is noted: a binding
// then tells a font's view from the others by its pointer.
HRESULT QX_TYPED_HANDLER CreateShaderResourceViewHandler(HookRecord* record, ID3D11Device* device,
                                                         ID3D11Resource* resource,
                                                         const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                                         ID3D11ShaderResourceView** view) {
  D3d11Backend* d3d11 = OwnerOf<D3d11Backend>(record);
  if (d3d11 == nullptr || InModuleWork()) {
    return Original<CreateShaderResourceViewFn>(record)(device, resource, desc, view);
  }
  const uint32_t lateMarks = d3d11->Views().LateMarks();
  GlyphFont* font = d3d11->Tags().Of(resource);
  ID3D11Resource* viewed = resource;
  const D3D11_SHADER_RESOURCE_VIEW_DESC* viewDesc = desc;
  D3D11_SHADER_RESOURCE_VIEW_DESC atlasDesc{};
  AtlasObjects11 atlas{};
  if (font != nullptr && d3d11->Atlases().Find(font, device, &atlas)) {
    viewed = atlas.texture;
    if (desc != nullptr) {
      atlasDesc = *desc;
      atlasDesc.Format = atlas.format;
      atlasDesc.Texture2D.MostDetailedMip = 0;
      atlasDesc.Texture2D.MipLevels = 1;
      viewDesc = &atlasDesc;
    }
  }
  const HRESULT result = Original<CreateShaderResourceViewFn>(record)(device, viewed, viewDesc, view);
  if (SUCCEEDED(result) && view != nullptr) d3d11->ViewMade(*view, viewed, font, device, lateMarks);
  return result;
}

namespace {

constexpr UINT kMaxBoundViews = D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT;

// A binding with a view to replace, from view `first` (bound as `standIn`) on: the runtime reads a
// copy of the game's array, which is left alone (a game may keep its views there and release them
// later).
__attribute__((noinline)) void BindWithStandIns(D3d11Backend& d3d11, HookRecord* record,
                                                ID3D11DeviceContext* context, UINT startSlot, UINT viewCount,
                                                ID3D11ShaderResourceView* const* views, UINT first,
                                                ID3D11ShaderResourceView* standIn) {
  ID3D11ShaderResourceView* replaced[kMaxBoundViews];
  for (UINT i = 0; i < viewCount; ++i) replaced[i] = views[i];
  replaced[first] = standIn;
  for (UINT i = first + 1; i < viewCount; ++i) {
    if (views[i] != nullptr) d3d11.StandInFor(context, views[i], &replaced[i]);
  }
  d3d11.SendOwedCells(context);
  Original<PSSetShaderResourcesFn>(record)(context, startSlot, viewCount, replaced);
}

}  // namespace

// Views of font textures are bound as the atlas of their device, and the glyph cells the atlases
// lack go out (before the binding: they precede every draw either way). A binding with nothing to
// replace and nothing owed goes straight on to the runtime. The module never binds views itself,
// so every call here is the game's.
void QX_TYPED_HANDLER PSSetShaderResourcesHandler(HookRecord* record, ID3D11DeviceContext* context, UINT startSlot,
                                                  UINT viewCount, ID3D11ShaderResourceView* const* views) {
  D3d11Backend* d3d11 = OwnerOf<D3d11Backend>(record);
  if (d3d11 != nullptr) {
    if (views != nullptr && viewCount <= kMaxBoundViews) {
      for (UINT i = 0; i < viewCount; ++i) {
        ID3D11ShaderResourceView* standIn = nullptr;
        if (views[i] != nullptr && d3d11->StandInFor(context, views[i], &standIn)) {
          BindWithStandIns(*d3d11, record, context, startSlot, viewCount, views, i, standIn);
          return;
        }
      }
    }
    d3d11->SendOwedCells(context);
  }
  return Original<PSSetShaderResourcesFn>(record)(context, startSlot, viewCount, views);
}
