// The Direct3D 11 objects the game creates, followed from the runtime's entry points to the device
// and its immediate context, and the methods that create views and bind them.
#include <iterator>
#include <optional>

#include "glyphs/glyph_font.h"
#include "graphics/d3d11/atlas11.h"
#include "graphics/d3d11/d3d11_handlers.h"
#include "graphics/d3d11/d3d11_method_slots.h"
#include "hooking/pass_through_handler.h"
#include "graphics/method_hooks.h"
#include "graphics/module_work.h"
#include "hooking/run_handler.h"

namespace {

const MethodHookRow kDeviceMethods[] = {
    {Device11Slots::CreateTexture2D, CreateTexture2DHandler},
    {Device11Slots::CreateShaderResourceView, CreateShaderResourceViewHandler},
    {Device11Slots::CreatePixelShader, PassThroughHandler},
    {Device11Slots::Release, DeviceReleaseHandler},
};

const MethodHookRow kContextMethods[] = {
    {Context11Slots::Map, MapHandler},
    {Context11Slots::Unmap, UnmapHandler},
    {Context11Slots::CopySubresourceRegion, CopySubresourceRegionHandler},
    {Context11Slots::CopyResource, CopyResourceHandler},
    {Context11Slots::UpdateSubresource, UpdateSubresourceHandler},
    {Context11Slots::PSSetShaderResources, PSSetShaderResourcesHandler},
    {Context11Slots::PSSetShader, PassThroughHandler},
};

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

// Hooks the methods of a device the runtime handed out, and of its immediate context (asked of
// the device when the game did not ask for it: it may fetch it later).
void FollowDevice(HRESULT result, const DeviceOutputs& outputs) {
  if (FAILED(result)) return;  // the outputs may hold anything
  ID3D11Device* created = outputs.device != nullptr ? *outputs.device : nullptr;
  HookMethods(created, kDeviceMethods);
  ID3D11DeviceContext* immediate = outputs.immediateContext != nullptr ? *outputs.immediateContext : nullptr;
  if (immediate != nullptr) {
    HookMethods(immediate, kContextMethods);
  } else if (created != nullptr) {
    created->GetImmediateContext(&immediate);
    HookMethods(immediate, kContextMethods);
    if (immediate != nullptr) immediate->Release();
  }
}

// The font whose atlas stands in for the texture a view shows, or null.
GlyphFont* FontOfView(ID3D11ShaderResourceView* view) {
  ID3D11Resource* resource = nullptr;
  view->GetResource(&resource);
  GlyphFont* font = FontTagOf11(resource);
  if (resource != nullptr) resource->Release();
  return font;
}

constexpr size_t kMaxFontsPerBinding = 4;

// The views that stand in for views of font textures in one binding: the atlas of the context's
// device for each font met, held until the binding is done. Made only when a binding has a view
// of a font texture.
class AtlasViewsForBinding {
 public:
  explicit AtlasViewsForBinding(ID3D11DeviceContext* context) { context->GetDevice(&device_); }
  ~AtlasViewsForBinding() {
    for (AtlasRef11& atlas : atlases_) atlas.Reset();
    if (device_ != nullptr) device_->Release();
  }
  AtlasViewsForBinding(const AtlasViewsForBinding&) = delete;
  AtlasViewsForBinding& operator=(const AtlasViewsForBinding&) = delete;

  // The atlas's view for the font; null when the font has no atlas on this device.
  ID3D11ShaderResourceView* ViewFor(GlyphFont* font) {
    for (size_t i = 0; i < kMaxFontsPerBinding; ++i) {
      if (fonts_[i] == font) return atlases_[i].View();
      if (fonts_[i] != nullptr) continue;
      fonts_[i] = font;
      AcquireAtlas11(font, device_, &atlases_[i]);
      return atlases_[i].View();
    }
    return nullptr;
  }

 private:
  ID3D11Device* device_ = nullptr;
  GlyphFont* fonts_[kMaxFontsPerBinding] = {};
  AtlasRef11 atlases_[kMaxFontsPerBinding];
};

}  // namespace

void __stdcall D3D11CreateDeviceHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    auto& args = ArgumentsOf<CreateDeviceArgs>(context);
    const HRESULT result = static_cast<HRESULT>(callOriginal());
    FollowDevice(result, args.outputs);
  });
}

void __stdcall D3D11CreateDeviceAndSwapChainHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    auto& args = ArgumentsOf<CreateDeviceAndSwapChainArgs>(context);
    const HRESULT result = static_cast<HRESULT>(callOriginal());
    FollowDevice(result, args.outputs);
  });
}

// A view of a font texture is made a view of the atlas: with the game's description (in the
// atlas's format, its one mip level) or, without one, the atlas's default view. The game's
// description is left as it was; the runtime reads a copy.
void __stdcall CreateShaderResourceViewHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    auto& args = ArgumentsOf<CreateShaderResourceViewArgs>(context);
    GlyphFont* font = InModuleWork() ? nullptr : FontTagOf11(args.resource);
    AtlasRef11 atlas;
    D3D11_SHADER_RESOURCE_VIEW_DESC desc{};
    if (font != nullptr && AcquireAtlas11(font, args.device, &atlas)) {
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
  RunHandler(record, context, [&](auto callOriginal) {
    ID3D11Device* device = ArgumentsOf<DeviceReleaseArgs>(context).device;
    const ULONG remaining = callOriginal();
    // Only the pointer is compared from here on: the device may be gone.
    DeviceReleased11(device, remaining);
  });
}

// Views of font textures are bound as the atlas of the context's device. The game's array is
// left alone (a game may keep its views there and release them later): the runtime reads a copy.
// Then the queued glyphs go to the atlas. The module never binds views itself, so every call here
// is the game's.
void __stdcall PSSetShaderResourcesHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    auto& args = ArgumentsOf<PSSetShaderResourcesArgs>(context);
    ID3D11ShaderResourceView* views[D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT];
    std::optional<AtlasViewsForBinding> standIns;
    if (args.views != nullptr && args.viewCount <= std::size(views)) {
      bool anyReplaced = false;
      for (UINT i = 0; i < args.viewCount; ++i) {
        views[i] = args.views[i];
        GlyphFont* font = views[i] != nullptr ? FontOfView(views[i]) : nullptr;
        if (font == nullptr) continue;
        if (!standIns) standIns.emplace(args.context);
        views[i] = standIns->ViewFor(font);
        anyReplaced = true;
      }
      if (anyReplaced) args.views = views;
    }
    callOriginal();
    UploadAtlases11(args.context);
  });
}
