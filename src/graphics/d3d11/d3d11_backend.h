// Direct3D 11: the glyph atlas takes the place of the game's font texture, and textures are
// recognised and replaced when the game hands their data to the runtime. The backend owns the
// atlases of every device (with each font's current layout) and the bookkeeping of the font tags;
// what it knows of one texture (its font, a map in progress) lives on the texture as private data.
// Its handlers (d3d11_handlers.h) reach it through their hook records.
//
// What is hooked, and from where:
//   D3D11CreateDevice, D3D11CreateDeviceAndSwapChain (the bootstrap) -> the device and its immediate context
//   device:  CreateTexture2D, CreateShaderResourceView, Release (+ CreatePixelShader passed through)
//   context: Map, Unmap, UpdateSubresource, CopyResource, CopySubresourceRegion,
//            PSSetShaderResources (+ PSSetShader passed through)
// Subresource 0 of a 2D texture is keyed whenever the game hands over all of its data: initial
// data, a whole update, the unmap that ends a map of it. A font texture is tagged with its font,
// and the font gets an atlas on the texture's device; a replacement file's texels reach the
// runtime in place of the game's (at creation and update, from a copy: the game's memory is never
// written). Views of tagged textures are views of the atlas, and binding a view of a tagged
// texture binds the atlas of the context's device; after each binding the queued glyphs reach
// that device's atlas. The module's own calls through these methods are only passed on.
#pragma once
#include <d3d11.h>

#include <cstddef>
#include <cstdint>

#include "graphics/d3d11/atlas11.h"
#include "graphics/d3d11/d3d11_font_tags.h"
#include "graphics/graphics_backend.h"
#include "graphics/graphics_services.h"
#include "graphics/method_hooks.h"

class D3d11Backend final : public GraphicsBackend {
 public:
  explicit D3d11Backend(const GraphicsServices& services) noexcept
      : services_(services), atlases_(services.fonts, services.glyphLock, tags_) {}

  void HookEntryPoints() noexcept override;

  // Hooks the methods of a device the runtime handed out, and of its immediate context (asked of
  // the device when the game did not ask for it: it may fetch it later).
  void FollowDevice(ID3D11Device* device, ID3D11DeviceContext* immediate) noexcept;

  // The shared end of every keying point: tags a font texture (or takes the tag off a texture
  // whose new data is no font's) and gives its font an atlas, in the texture's layout, on the
  // texture's device.
  void Recognise(ID3D11Texture2D* texture, DXGI_FORMAT format, uint32_t key) noexcept;

  const GraphicsServices& Services() const noexcept { return services_; }
  D3d11FontTags& Tags() noexcept { return tags_; }
  D3d11Atlases& Atlases() noexcept { return atlases_; }
  const D3d11Atlases& Atlases() const noexcept { return atlases_; }

 private:
  const GraphicsServices& services_;
  D3d11FontTags tags_;
  D3d11Atlases atlases_;
};
