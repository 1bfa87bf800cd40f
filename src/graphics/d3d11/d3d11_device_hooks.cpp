// The Direct3D 11 objects the game creates, followed from the runtime's entry points to the device
// and its immediate context, and the methods that create views and bind them.
#include <iterator>
#include <optional>

#include "graphics/d3d11/d3d11_backend.h"
#include "graphics/d3d11/d3d11_handlers.h"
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

struct CreateShaderResourceViewArgs {
  ID3D11Device* device;
  ID3D11Resource* resource;
  const D3D11_SHADER_RESOURCE_VIEW_DESC* desc;
  ID3D11ShaderResourceView** view;
};

struct DeviceReleaseArgs {
  ID3D11Device* device;
};

struct PSSetShaderResourcesArgs {
  ID3D11DeviceContext* context;
  UINT startSlot;
  UINT viewCount;
  ID3D11ShaderResourceView* const* views;
};

// The device and immediate context a successful creation handed out.
void FollowDevice(D3d11Backend& d3d11, HRESULT result, const DeviceOutputs& outputs) {
  if (FAILED(result)) return;  // the outputs may hold anything
  d3d11.FollowDevice(outputs.device != nullptr ? *outputs.device : nullptr,
                     outputs.immediateContext != nullptr ? *outputs.immediateContext : nullptr);
}

// The font whose atlas stands in for the texture a view shows, or null.
GlyphFont* FontOfView(const D3d11FontTags& tags, ID3D11ShaderResourceView* view) {
  ID3D11Resource* resource = nullptr;
  view->GetResource(&resource);
  GlyphFont* font = tags.Of(resource);
  if (resource != nullptr) resource->Release();
  return font;
}

constexpr size_t kMaxFontsPerBinding = 4;

// The views that stand in for views of font textures in one binding: the atlas of the context's
// device for each font met, held until the binding is done. Made only when a binding has a view
// of a font texture.
class AtlasViewsForBinding {
 public:
  AtlasViewsForBinding(D3d11Atlases& atlases, ID3D11DeviceContext* context) : atlases_(atlases) {
    context->GetDevice(&device_);
  }
  ~AtlasViewsForBinding() {
    for (AtlasRef11& atlas : held_) atlas.Reset();
    if (device_ != nullptr) device_->Release();
  }
  AtlasViewsForBinding(const AtlasViewsForBinding&) = delete;
  AtlasViewsForBinding& operator=(const AtlasViewsForBinding&) = delete;

  // The atlas's view for the font; null when the font has no atlas on this device.
  ID3D11ShaderResourceView* ViewFor(GlyphFont* font) {
    for (size_t i = 0; i < kMaxFontsPerBinding; ++i) {
      if (fonts_[i] == font) return held_[i].View();
      if (fonts_[i] != nullptr) continue;
      fonts_[i] = font;
      atlases_.Acquire(font, device_, &held_[i]);
      return held_[i].View();
    }
    return nullptr;
  }

 private:
  D3d11Atlases& atlases_;
  ID3D11Device* device_ = nullptr;
  GlyphFont* fonts_[kMaxFontsPerBinding] = {};
  AtlasRef11 held_[kMaxFontsPerBinding];
};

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

// A view of a font texture is made a view of the atlas: with the game's description (in the
// atlas's format, its one mip level) or, without one, the atlas's default view. The game's
// description is left as it was; the runtime reads a copy.
void __stdcall CreateShaderResourceViewHandler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<D3d11Backend>(record, context, [&](D3d11Backend& d3d11, auto callOriginal) {
    auto& args = ArgumentsOf<CreateShaderResourceViewArgs>(context);
    GlyphFont* font = InModuleWork() ? nullptr : d3d11.Tags().Of(args.resource);
    AtlasRef11 atlas;
    D3D11_SHADER_RESOURCE_VIEW_DESC desc{};
    if (font != nullptr && d3d11.Atlases().Acquire(font, args.device, &atlas)) {
      if (args.desc != nullptr) {
        desc = *args.desc;
        desc.Format = atlas.Format();
        desc.Texture2D.MostDetailedMip = 0;
        desc.Texture2D.MipLevels = 1;
        args.desc = &desc;
      }
      args.resource = atlas.Texture();
    }
    callOriginal();
  });
}

void __stdcall DeviceReleaseHandler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<D3d11Backend>(record, context, [&](D3d11Backend& d3d11, auto callOriginal) {
    ID3D11Device* device = ArgumentsOf<DeviceReleaseArgs>(context).device;
    const ULONG remaining = callOriginal();
    // Only the pointer is compared from here on: the device may be gone.
    d3d11.Atlases().DeviceReleased(device, remaining);
  });
}

// Views of font textures are bound as the atlas of the context's device. The game's array is
// left alone (a game may keep its views there and release them later): the runtime reads a copy.
// Then the queued glyphs go to the atlas. The module never binds views itself, so every call here
// is the game's.
void __stdcall PSSetShaderResourcesHandler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<D3d11Backend>(record, context, [&](D3d11Backend& d3d11, auto callOriginal) {
    auto& args = ArgumentsOf<PSSetShaderResourcesArgs>(context);
    ID3D11ShaderResourceView* views[D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT];
    std::optional<AtlasViewsForBinding> standIns;
    if (args.views != nullptr && args.viewCount <= std::size(views)) {
      bool anyReplaced = false;
      for (UINT i = 0; i < args.viewCount; ++i) {
        views[i] = args.views[i];
        GlyphFont* font = views[i] != nullptr ? FontOfView(d3d11.Tags(), views[i]) : nullptr;
        if (font == nullptr) continue;
        if (!standIns) standIns.emplace(d3d11.Atlases(), args.context);
        views[i] = standIns->ViewFor(font);
        anyReplaced = true;
      }
      if (anyReplaced) args.views = views;
    }
    callOriginal();
    d3d11.Atlases().Upload(args.context);
  });
}
