// Direct3D 11: the glyph atlas takes the place of the game's font texture, and textures are
// recognised and replaced when the game hands their data to the runtime. The backend owns the
// devices it works with and their atlases (with each font's current layout), the font tags, the
// views known to show fonts, and what it learned of the runtime's resource tables; what it knows of
// one texture (its font, a map in progress) lives on the texture as private data. Its handlers
// (d3d11_handlers.h) reach it through their hook records.
//
// What is hooked, and from where (every method with a typed hook):
//   D3D11CreateDevice, D3D11CreateDeviceAndSwapChain (the bootstrap) -> the device and its immediate context
//   device:   CreateTexture2D, CreateShaderResourceView, Release (+ CreatePixelShader passed through)
//   identity: Release (the IUnknown all the device's interfaces count references with)
//   context:  Map, Unmap, UpdateSubresource, CopyResource, CopySubresourceRegion,
//             PSSetShaderResources (+ PSSetShader passed through)
// Subresource 0 of a 2D texture is keyed whenever the game hands over all of its data: initial
// data, a whole update, the unmap that ends a map of it. A font texture is tagged with its font,
// and the font gets an atlas on the texture's device; a replacement file's texels reach the
// runtime in place of the game's (at creation and update, from a copy: the game's memory is never
// written). Views of tagged textures are views of the atlas, and binding a view of a tagged
// texture binds the atlas of its device; at each binding on a device's immediate context the
// atlases there receive the glyph cells they lack. The module's own calls through these methods
// are only passed on.
//
// What a frame pays: a binding decides each view from its pointer (d3d11_font_views.h), a buffer's
// Map, Unmap or UpdateSubresource is told from a texture by its virtual table
// (d3d11_resource_kinds.h), and nothing is uploaded while every atlas is up to date.
#pragma once
#include <d3d11.h>

#include <cstddef>
#include <cstdint>

#include "graphics/d3d11/d3d11_atlases.h"
#include "graphics/d3d11/d3d11_devices.h"
#include "graphics/d3d11/d3d11_font_tags.h"
#include "graphics/d3d11/d3d11_font_views.h"
#include "graphics/d3d11/d3d11_resource_kinds.h"
#include "graphics/graphics_backend.h"
#include "graphics/graphics_services.h"

class D3d11Backend final : public GraphicsBackend {
 public:
  explicit D3d11Backend(const GraphicsServices& services) noexcept
      : services_(services), atlases_(services.fonts, services.glyphLock, tags_, devices_) {}

  void HookEntryPoints() noexcept override;

  // Hooks the methods of a device the runtime handed out, of its identity object and of its
  // immediate context (asked of the device when the game did not ask for it: it may fetch it later).
  void FollowDevice(ID3D11Device* device, ID3D11DeviceContext* immediate) noexcept;

  // How the texture's data reached the runtime: with its creation (no view of it exists yet), or
  // later (views made before may show it from now on).
  enum class DataArrived { kAtCreation, kLater };
  // The shared end of every keying point: tags a font texture (or takes the tag off a texture whose
  // new data is no font's) and gives its font an atlas, in the texture's layout, on the texture's
  // device (asked of the texture when null).
  void Recognise(ID3D11Texture2D* texture, DXGI_FORMAT format, uint32_t key, ID3D11Device* device = nullptr,
                 DataArrived when = DataArrived::kLater) noexcept;
  // After a copy: a font texture's tag goes with its contents; an untagged source changes nothing.
  void CopyTag(ID3D11Resource* source, ID3D11Resource* destination) noexcept;

  // A view the game just made on `device` of `source` (the atlas, when `font` is set), where the
  // game asked for a view of a texture that carried `font`'s tag, or of an untagged texture while
  // FontViews11::LateMarks() was `lateMarks`.
  void ViewMade(ID3D11ShaderResourceView* view, ID3D11Resource* source, GlyphFont* font, ID3D11Device* device,
                uint32_t lateMarks) noexcept;

  // Whether a view the game binds on the context is bound as another (*standIn, possibly null: the
  // font has no atlas there). From the view's pointer alone, unless it is one the module has to ask.
  bool StandInFor(ID3D11DeviceContext* context, ID3D11ShaderResourceView* view,
                  ID3D11ShaderResourceView** standIn) noexcept {
    const int entry = views_.Find(view);
    if (entry >= 0 && views_.CachedStandIn(entry, atlases_.Epoch(), standIn)) return true;
    if (entry < 0 && views_.KnownPlain(view)) return false;
    return FindStandIn(context, view, entry, standIn);
  }
  // At a binding on the context: the cells its device's atlases lack go out.
  void SendOwedCells(ID3D11DeviceContext* context) noexcept { atlases_.Upload(context); }

  // The device whose immediate context this is; null for deferred contexts.
  ID3D11Device* DeviceOfImmediate(ID3D11DeviceContext* context) const noexcept;

  const GraphicsServices& Services() const noexcept { return services_; }
  D3d11FontTags& Tags() noexcept { return tags_; }
  FontViews11& Views() noexcept { return views_; }
  ResourceKinds11& Kinds() noexcept { return kinds_; }
  D3d11Devices& Devices() noexcept { return devices_; }
  D3d11Atlases& Atlases() noexcept { return atlases_; }
  const D3d11Atlases& Atlases() const noexcept { return atlases_; }

 private:
  static void ViewDestroyed(void* self, const void* view) noexcept;
  bool FindStandIn(ID3D11DeviceContext* context, ID3D11ShaderResourceView* view, int entry,
                   ID3D11ShaderResourceView** standIn) noexcept;
  void LearnFontView(ID3D11ShaderResourceView* view, const FontViews11::Shown& shown) noexcept;

  const GraphicsServices& services_;
  D3d11FontTags tags_;
  FontViews11 views_;
  ResourceKinds11 kinds_;
  D3d11Devices devices_;
  D3d11Atlases atlases_;
};
