/*
 * Hooks the Direct3D 11 entry points and the methods of each device, its identity object and its
 * immediate context, then does the shared work behind those handlers. Keying points end in
 * Recognise, which tags a font texture and has the atlases ensure the font's atlas on its device.
 * CopyTag carries a tag to a copy's destination. Views made by the game are recorded in views_. A
 * binding asks StandInFor, which falls through to FindStandIn when no answer is cached for the
 * current atlas epoch. Views known to show a font carry a release notice, so their entry is
 * forgotten when they go.
 */
#include "graphics/d3d11/d3d11_backend.h"

#include "graphics/d3d11/d3d11_handlers.h"
#include "graphics/d3d11/d3d11_method_slots.h"
#include "graphics/entry_points.h"
#include "graphics/method_hooks.h"
#include "graphics/release_notice.h"
#include "graphics/texture_identity.h"
#include "hooking/pass_through_handler.h"
#include "hooking/stack_arguments.h"

namespace {

// The key of the release notice the module keeps on each view it knows shows a font.
constexpr GUID kViewNoticeKey{0x226F88C2, 0xC8B6, 0x45D1, {0x94, 0x59, 0x72, 0x8E, 0x97, 0x0E, 0x5D, 0xDC}};

// Each row pairs an export of d3d11.dll with what kStackArgumentsOf derives from the export's
// declared type and with the handler that takes its place.
const EntryPointRow kEntryPoints[] = {
    {L"d3d11.dll", "D3D11CreateDevice", kStackArgumentsOf<decltype(D3D11CreateDevice)>, D3D11CreateDeviceHandler},
    {L"d3d11.dll", "D3D11CreateDeviceAndSwapChain", kStackArgumentsOf<decltype(D3D11CreateDeviceAndSwapChain)>,
     D3D11CreateDeviceAndSwapChainHandler},
};

const TypedMethodHookRow kDeviceMethods[] = {
    TypedMethod<CreateTexture2DFn>(Device11Slots::CreateTexture2D, CreateTexture2DHandler),
    TypedMethod<CreateShaderResourceViewFn>(Device11Slots::CreateShaderResourceView, CreateShaderResourceViewHandler),
    TypedMethod<CreatePixelShaderFn>(Device11Slots::CreatePixelShader, TypedPassThrough<CreatePixelShaderFn>::Handler),
    TypedMethod<DeviceReleaseFn>(Device11Slots::Release, DeviceReleaseHandler),
};

// The identity object gets only Release, with the same handler as the device's Release.
const TypedMethodHookRow kIdentityMethods[] = {
    TypedMethod<DeviceReleaseFn>(Device11Slots::Release, DeviceReleaseHandler),
};

const TypedMethodHookRow kContextMethods[] = {
    TypedMethod<MapFn>(Context11Slots::Map, MapHandler),
    TypedMethod<UnmapFn>(Context11Slots::Unmap, UnmapHandler),
    TypedMethod<CopySubresourceRegionFn>(Context11Slots::CopySubresourceRegion, CopySubresourceRegionHandler),
    TypedMethod<CopyResourceFn>(Context11Slots::CopyResource, CopyResourceHandler),
    TypedMethod<UpdateSubresourceFn>(Context11Slots::UpdateSubresource, UpdateSubresourceHandler),
    TypedMethod<PSSetShaderResourcesFn>(Context11Slots::PSSetShaderResources, PSSetShaderResourcesHandler),
    TypedMethod<PSSetShaderFn>(Context11Slots::PSSetShader, TypedPassThrough<PSSetShaderFn>::Handler),
};

}  // namespace

void D3d11Backend::HookEntryPoints() noexcept { HookEntryPointRows(services_.hooks, kEntryPoints, this); }

void D3d11Backend::FollowDevice(ID3D11Device* device, ID3D11DeviceContext* immediate) noexcept {
  // Without a device there is nothing to record: only the given context is hooked.
  if (device == nullptr) {
    HookTypedMethods(services_.hooks, immediate, kContextMethods, this);
    return;
  }
  HookTypedMethods(services_.hooks, device, kDeviceMethods, this);
  IUnknown* identity = nullptr;
  {
    // Add runs inside the reference scope, where the module's share of the device's references may
    // change.
    D3d11Devices::ReferenceScope scope(devices_);
    if (DeviceRecord11* record = devices_.Add(device)) {
      identity = record->identity.load(std::memory_order_acquire);
      // When the caller passed no immediate context, the one in the record is hooked, so a context
      // the game fetches later is already followed.
      if (immediate == nullptr) immediate = record->immediate.load(std::memory_order_acquire);
    }
  }
  // Compared and hooked only; the device keeps both alive.
  HookTypedMethods(services_.hooks, identity, kIdentityMethods, this);
  HookTypedMethods(services_.hooks, immediate, kContextMethods, this);
}

ID3D11Device* D3d11Backend::DeviceOfImmediate(ID3D11DeviceContext* context) const noexcept {
  const DeviceRecord11* record = devices_.FindByImmediate(context);
  return record != nullptr ? record->device.load(std::memory_order_acquire) : nullptr;
}

void D3d11Backend::Recognise(ID3D11Texture2D* texture, DXGI_FORMAT format, uint32_t key, ID3D11Device* device,
                             DataArrived when) noexcept {
  if (texture == nullptr) return;
  GlyphFont* font = services_.textures.FontOf(key);
  GlyphFont* was = tags_.Of(texture);
  // A key of no font takes an existing tag off, and views cached for the texture are forgotten,
  // since its new data shows no font.
  if (font == nullptr) {
    if (was != nullptr) {
      tags_.Write(texture, nullptr);
      views_.ForgetSource(texture);
    }
    return;
  }
  atlases_.NoteLayout(font, AtlasLayoutOf11(format));
  tags_.Write(texture, font);
  // A texture that changed font loses its cached views; when its data came after creation, views
  // made earlier may now show a font, so the late mark moves.
  if (was != font) {
    views_.ForgetSource(texture);
    if (when == DataArrived::kLater) views_.LateMark();
  }
  if (device != nullptr) {
    atlases_.Ensure(font, device);
    return;
  }
  // GetDevice adds a reference, released at the end while the scope is still open.
  D3d11Devices::ReferenceScope scope(devices_);  // GetDevice takes a reference for a moment
  texture->GetDevice(&device);
  if (device == nullptr) return;
  atlases_.Ensure(font, device);
  device->Release();
}

void D3d11Backend::CopyTag(ID3D11Resource* source, ID3D11Resource* destination) noexcept {
  GlyphFont* font = tags_.Of(source);
  if (font == nullptr || destination == nullptr) return;
  GlyphFont* was = tags_.Of(destination);
  tags_.Write(destination, font);
  // Only a changed tag matters: views of the destination made before the copy may now show a font.
  if (was != font) {
    views_.ForgetSource(destination);
    views_.LateMark();
  }
}

void D3d11Backend::ViewDestroyed(void* self, const void* view) noexcept {
  static_cast<FontViews11*>(self)->Forget(view);
}

void D3d11Backend::LearnFontView(ID3D11ShaderResourceView* view, const FontViews11::Shown& shown) noexcept {
  if (!views_.Add(view, shown)) return;
  // When the view is released, ViewDestroyed forgets its entry in views_.
  const bool watched = AttachReleaseNotice(&ViewDestroyed, &views_, view, [view](ReleaseNotice* notice) {
    return SUCCEEDED(view->SetPrivateDataInterface(kViewNoticeKey, notice));
  });
  // Unwatched, the address could be taken by a later view and bound as a font's.
  if (!watched) views_.Forget(view);
}

void D3d11Backend::ViewMade(ID3D11ShaderResourceView* view, ID3D11Resource* source, GlyphFont* font,
                            ID3D11Device* device, uint32_t lateMarks) noexcept {
  if (view == nullptr) return;
  views_.NewViewAt(view);
  if (font != nullptr) {
    LearnFontView(view, FontViews11::Shown{font, source, device});
  } else {
    // A plain view is remembered with the late mark count of its making; a later mark makes it
    // worth asking once more.
    views_.NotePlain(view, lateMarks);
  }
}

// A view the module has to look at: a font view whose stand-in is not cached for the current epoch,
// or an unknown view while an older view may show a font texture, which is asked once what it shows.
bool D3d11Backend::FindStandIn(ID3D11DeviceContext* context, ID3D11ShaderResourceView* view, int entry,
                               ID3D11ShaderResourceView** standIn) noexcept {
  // Read before any lookup: an atlas made meanwhile moves the epoch past this value, so the answer
  // cached below is looked at again.
  const uint32_t epoch = atlases_.Epoch();
  FontViews11::Shown shown{};
  if (entry < 0 || !views_.ShownBy(entry, view, &shown)) {
    // Read before the view is asked, so a late mark set during the asking is not covered by the
    // plain note.
    const uint32_t lateMarks = views_.LateMarks();
    ID3D11Resource* resource = nullptr;
    {
      // GetResource takes a texture reference, and with it a device reference when the game has let
      // go of the texture and kept the view; GetDevice takes one too.
      D3d11Devices::ReferenceScope scope(devices_);
      view->GetResource(&resource);
      shown.font = tags_.Of(resource);
      shown.source = resource;
      if (shown.font != nullptr) {
        // The device of the binding's immediate context is preferred; for a deferred context the
        // view is asked.
        shown.device = DeviceOfImmediate(context);
        if (shown.device == nullptr) {
          view->GetDevice(&shown.device);
          if (shown.device != nullptr) shown.device->Release();  // the view keeps it alive
        }
      }
      if (resource != nullptr) resource->Release();  // compared only from here on
    }
    if (shown.font == nullptr) {
      views_.NotePlain(view, lateMarks);
      return false;
    }
    LearnFontView(view, shown);
    // Looked up again, since LearnFontView may have forgotten the view; with no entry the answer
    // below is not cached.
    entry = views_.Find(view);
  }
  AtlasObjects11 atlas{};
  *standIn = atlases_.Find(shown.font, shown.device, &atlas) ? atlas.view : nullptr;
  if (entry >= 0) views_.CacheStandIn(entry, epoch, *standIn);
  return true;
}
