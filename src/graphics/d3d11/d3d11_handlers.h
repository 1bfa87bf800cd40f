// Direct3D 11: the glyph atlas takes the place of the game's font texture, and textures are
// recognised and replaced when the game hands their data to the runtime.
//
// What is hooked, and from where:
//   D3D11CreateDevice, D3D11CreateDeviceAndSwapChain (bootstrap) -> the device and its immediate context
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

#include <cstdint>

#include "hooking/hook_record.h"

void __stdcall D3D11CreateDeviceHandler(HookRecord* record, RegisterContext* context);
void __stdcall D3D11CreateDeviceAndSwapChainHandler(HookRecord* record, RegisterContext* context);

void __stdcall CreateTexture2DHandler(HookRecord* record, RegisterContext* context);
void __stdcall CreateShaderResourceViewHandler(HookRecord* record, RegisterContext* context);
void __stdcall DeviceReleaseHandler(HookRecord* record, RegisterContext* context);

void __stdcall MapHandler(HookRecord* record, RegisterContext* context);
void __stdcall UnmapHandler(HookRecord* record, RegisterContext* context);
void __stdcall UpdateSubresourceHandler(HookRecord* record, RegisterContext* context);
void __stdcall CopyResourceHandler(HookRecord* record, RegisterContext* context);
void __stdcall CopySubresourceRegionHandler(HookRecord* record, RegisterContext* context);
void __stdcall PSSetShaderResourcesHandler(HookRecord* record, RegisterContext* context);

// The shared end of every keying point: tags a font texture (or takes the tag off a texture whose
// new data is no font's) and gives its font an atlas on the texture's device.
void RecogniseTexture11(ID3D11Texture2D* texture, DXGI_FORMAT format, uint32_t key);

// Writes the font tag (null takes it off). Every font tag the module puts on a Direct3D 11 object
// is written here.
struct GlyphFont;
void WriteFontTag11(ID3D11DeviceChild* object, GlyphFont* font);
// The font the object's tag names, or null. Only objects the module has ever tagged have their
// private data read, so that binding the game's other views costs no private-data read per view.
GlyphFont* FontTagOf11(ID3D11DeviceChild* object);
