// Following the game's texture fills. A lock of a whole level leaves a record in the backend's
// table; the unlock that ends that lock (and only that one) keys the data while it is still mapped.
//
// Wine forwards a texture's LockRect and UnlockRect through the level's surface methods, so the
// surface handlers can run nested inside the texture handlers on the same thread; they stand back
// then, and the texture handler alone keeps the record.
#include "graphics/d3d9/d3d9_backend.h"
#include "graphics/d3d9/d3d9_handlers.h"
#include "graphics/d3d9/d3d9_method_slots.h"
#include "graphics/module_work.h"

namespace {

static_assert(TypedHook<GetSurfaceLevelFn>::kArgCount == Texture9Slots::GetSurfaceLevel.argCount);
static_assert(TypedHook<TextureLockRectFn>::kArgCount == Texture9Slots::LockRect.argCount);
static_assert(TypedHook<TextureUnlockRectFn>::kArgCount == Texture9Slots::UnlockRect.argCount);
static_assert(TypedHook<SurfaceLockRectFn>::kArgCount == Surface9Slots::LockRect.argCount);
static_assert(TypedHook<SurfaceUnlockRectFn>::kArgCount == Surface9Slots::UnlockRect.argCount);

const TypedMethodHookRow kTextureMethods[] = {
    TypedMethod<GetSurfaceLevelFn>(Texture9Slots::GetSurfaceLevel, GetSurfaceLevelHandler),
    TypedMethod<TextureLockRectFn>(Texture9Slots::LockRect, TextureLockRectHandler),
    TypedMethod<TextureUnlockRectFn>(Texture9Slots::UnlockRect, TextureUnlockRectHandler),
};

const TypedMethodHookRow kSurfaceMethods[] = {
    TypedMethod<SurfaceLockRectFn>(Surface9Slots::LockRect, SurfaceLockRectHandler),
    TypedMethod<SurfaceUnlockRectFn>(Surface9Slots::UnlockRect, SurfaceUnlockRectHandler),
};

// The lock rectangle the game uses for a whole texture level: left 0, top 0, right and bottom one
// less than level 0's width and height.
bool IsWholeLevelRect(IDirect3DTexture9* texture, const RECT* rect) {
  if (rect == nullptr) return true;
  if (rect->left != 0 || rect->top != 0) return false;
  D3DSURFACE_DESC desc{};
  if (FAILED(texture->GetLevelDesc(0, &desc))) return false;
  return rect->right == static_cast<LONG>(desc.Width) - 1 && rect->bottom == static_cast<LONG>(desc.Height) - 1;
}

// A read-only lock cannot change the data, and re-keying data the module replaced would lose the
// texture's recognition: only writable locks that mapped their bits are inspected.
bool Inspectable(HRESULT result, const D3DLOCKED_RECT* locked, DWORD flags) {
  return SUCCEEDED(result) && locked != nullptr && locked->pBits != nullptr && (flags & D3DLOCK_READONLY) == 0;
}

// Whether a surface is level 0 of a texture: the only surfaces whose whole-level locks are keyed.
bool IsTextureLevelZero(IDirect3DSurface9* surface) {
  IDirect3DTexture9* container = nullptr;
  if (FAILED(surface->GetContainer(IID_IDirect3DTexture9, reinterpret_cast<void**>(&container))) ||
      container == nullptr) {
    return false;
  }
  IDirect3DSurface9* levelZero = nullptr;
  const bool same = SUCCEEDED(container->GetSurfaceLevel(0, &levelZero)) && levelZero == surface;
  if (levelZero != nullptr) levelZero->Release();
  container->Release();
  return same;
}

}  // namespace

HRESULT QX_TYPED_HANDLER CreateTextureHandler(HookRecord* record, IDirect3DDevice9* device, UINT width, UINT height,
                                              UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DTexture9** created, HANDLE* shared) {
  const HRESULT result =
      Original<CreateTextureFn>(record)(device, width, height, levels, usage, format, pool, created, shared);
  D3d9Backend* d3d9 = OwnerOf<D3d9Backend>(record);
  if (d3d9 != nullptr && SUCCEEDED(result) && created != nullptr) {
    d3d9->FollowEach(*created, kTextureMethods, d3d9->FollowedTextures());
  }
  return result;
}

HRESULT QX_TYPED_HANDLER GetSurfaceLevelHandler(HookRecord* record, IDirect3DTexture9* texture, UINT level,
                                                IDirect3DSurface9** surface) {
  const HRESULT result = Original<GetSurfaceLevelFn>(record)(texture, level, surface);
  D3d9Backend* d3d9 = OwnerOf<D3d9Backend>(record);
  if (d3d9 == nullptr || FAILED(result) || surface == nullptr || *surface == nullptr) return result;
  d3d9->FollowEach(*surface, kSurfaceMethods, d3d9->FollowedSurfaces());
  return result;
}

HRESULT QX_TYPED_HANDLER TextureLockRectHandler(HookRecord* record, IDirect3DTexture9* texture, UINT level,
                                                D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  D3d9Backend* d3d9 = OwnerOf<D3d9Backend>(record);
  if (d3d9 == nullptr || InModuleWork()) return Original<TextureLockRectFn>(record)(texture, level, locked, rect, flags);
  HRESULT result;
  {
    ThreadDepth::Scope inside(d3d9->InsideTextureLock());
    result = Original<TextureLockRectFn>(record)(texture, level, locked, rect, flags);
  }
  // Any other lock of the level drops what an earlier lock left, so no unlock uses stale bits.
  if (texture != nullptr && Inspectable(result, locked, flags) && IsWholeLevelRect(texture, rect)) {
    d3d9->LockRecords().Record(texture, level, LockedLevel9{locked->Pitch, locked->pBits});
  } else {
    d3d9->LockRecords().Drop(texture, level);
  }
  return result;
}

HRESULT QX_TYPED_HANDLER TextureUnlockRectHandler(HookRecord* record, IDirect3DTexture9* texture, UINT level) {
  D3d9Backend* d3d9 = OwnerOf<D3d9Backend>(record);
  if (d3d9 == nullptr || InModuleWork()) return Original<TextureUnlockRectFn>(record)(texture, level);
  LockedLevel9 locked{};
  D3DSURFACE_DESC desc{};
  if (d3d9->LockRecords().Take(texture, level, &locked) && SUCCEEDED(texture->GetLevelDesc(level, &desc))) {
    d3d9->InspectUnlockedLevel(texture, level, false, desc.Format, desc.Width, desc.Height, locked);
  }
  // The level is unlocked only after the inspection and any replacement.
  ThreadDepth::Scope inside(d3d9->InsideTextureLock());
  return Original<TextureUnlockRectFn>(record)(texture, level);
}

HRESULT QX_TYPED_HANDLER SurfaceLockRectHandler(HookRecord* record, IDirect3DSurface9* surface,
                                                D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  const HRESULT result = Original<SurfaceLockRectFn>(record)(surface, locked, rect, flags);
  D3d9Backend* d3d9 = OwnerOf<D3d9Backend>(record);
  if (d3d9 == nullptr || d3d9->InsideTextureLock().inside() || InModuleWork() || surface == nullptr) return result;
  if (rect == nullptr && Inspectable(result, locked, flags) && IsTextureLevelZero(surface)) {
    d3d9->LockRecords().Record(surface, 0, LockedLevel9{locked->Pitch, locked->pBits});
  } else {
    d3d9->LockRecords().Drop(surface, 0);
  }
  return result;
}

HRESULT QX_TYPED_HANDLER SurfaceUnlockRectHandler(HookRecord* record, IDirect3DSurface9* surface) {
  D3d9Backend* d3d9 = OwnerOf<D3d9Backend>(record);
  LockedLevel9 locked{};
  D3DSURFACE_DESC desc{};
  if (d3d9 != nullptr && !d3d9->InsideTextureLock().inside() && !InModuleWork() &&
      d3d9->LockRecords().Take(surface, 0, &locked) && SUCCEEDED(surface->GetDesc(&desc))) {
    // Only a level-0 surface of a texture carries a record, so it has its texture.
    IDirect3DTexture9* container = nullptr;
    if (SUCCEEDED(surface->GetContainer(IID_IDirect3DTexture9, reinterpret_cast<void**>(&container))) &&
        container != nullptr) {
      d3d9->InspectUnlockedLevel(container, 0, true, desc.Format, desc.Width, desc.Height, locked);
      container->Release();
    }
  }
  return Original<SurfaceUnlockRectFn>(record)(surface);
}

// A copy carries the source's font tag along (null included); a source the module never tagged
// holds no font, and a tagged source whose tag cannot be read leaves the destination's tag as it
// was. Copies between objects the module never marked are not looked at.
HRESULT QX_TYPED_HANDLER UpdateTextureHandler(HookRecord* record, IDirect3DDevice9* device,
                                              IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* destination) {
  const HRESULT result = Original<UpdateTextureFn>(record)(device, source, destination);
  D3d9Backend* d3d9 = OwnerOf<D3d9Backend>(record);
  if (d3d9 == nullptr || InModuleWork() || source == nullptr || destination == nullptr) return result;
  const bool sourceMarked = d3d9->Marks().MayContain(source);
  if (!sourceMarked && !d3d9->Marks().MayContain(destination)) return result;
  GlyphFont* font = nullptr;
  if (!sourceMarked || d3d9->ReadFontTag(source, &font)) d3d9->WriteFontTag(destination, font);
  return result;
}

HRESULT QX_TYPED_HANDLER UpdateSurfaceHandler(HookRecord* record, IDirect3DDevice9* device, IDirect3DSurface9* source,
                                              const RECT* sourceRect, IDirect3DSurface9* destination,
                                              const POINT* destinationPoint) {
  const HRESULT result =
      Original<UpdateSurfaceFn>(record)(device, source, sourceRect, destination, destinationPoint);
  D3d9Backend* d3d9 = OwnerOf<D3d9Backend>(record);
  if (d3d9 == nullptr || InModuleWork() || source == nullptr || destination == nullptr) return result;
  const bool sourceMarked = d3d9->Marks().MayContain(source);
  if (!sourceMarked && !d3d9->Marks().MayContain(destination)) return result;
  IDirect3DTexture9* from = nullptr;
  IDirect3DTexture9* to = nullptr;
  source->GetContainer(IID_IDirect3DTexture9, reinterpret_cast<void**>(&from));
  destination->GetContainer(IID_IDirect3DTexture9, reinterpret_cast<void**>(&to));
  GlyphFont* font = nullptr;
  if (from != nullptr && to != nullptr && (!sourceMarked || d3d9->ReadFontTag(from, &font))) {
    d3d9->WriteFontTag(to, font);
  }
  if (from != nullptr) from->Release();
  if (to != nullptr) to->Release();
  return result;
}
