// Following the game's texture fills. A lock of a whole level leaves a record on the locked object;
// the unlock that ends that lock (and only that one) keys the data while it is still mapped.
//
// Wine forwards a texture's LockRect and UnlockRect through the level's surface methods, so the
// surface handlers can run nested inside the texture handlers on the same thread; they stand back
// then, and the texture handler alone keeps the record.
#include "graphics/d3d9/d3d9_backend.h"
#include "graphics/d3d9/d3d9_handlers.h"
#include "graphics/d3d9/d3d9_method_slots.h"
#include "graphics/module_work.h"
#include "graphics/private_data.h"
#include "hooking/run_handler.h"

namespace {

// The lock record: the locked rectangle's pitch and bits, and the level they belong to.
constexpr PrivateDataTag<LockedLevel9> kLockedRectTag{
    {0xDD085EF3, 0xF6E2, 0x401E, {0xB0, 0xCD, 0xAC, 0x78, 0xA8, 0x40, 0xBA, 0xED}}};
// The mip level a surface was obtained for with GetSurfaceLevel.
constexpr PrivateDataTag<UINT> kSurfaceLevelTag{
    {0xBB557B17, 0xC333, 0x4D35, {0xA2, 0xBD, 0x23, 0xDA, 0x23, 0x07, 0x00, 0xB0}}};

const MethodHookRow kTextureMethods[] = {
    {Texture9Slots::GetSurfaceLevel, GetSurfaceLevelHandler},
    {Texture9Slots::LockRect, TextureLockRectHandler},
    {Texture9Slots::UnlockRect, TextureUnlockRectHandler},
};

const MethodHookRow kSurfaceMethods[] = {
    {Surface9Slots::LockRect, SurfaceLockRectHandler},
    {Surface9Slots::UnlockRect, SurfaceUnlockRectHandler},
};

struct CreateTextureArgs {
  IDirect3DDevice9* device;
  UINT width;
  UINT height;
  UINT levels;
  DWORD usage;
  D3DFORMAT format;
  D3DPOOL pool;
  IDirect3DTexture9** created;
  HANDLE* shared;
};

struct GetSurfaceLevelArgs {
  IDirect3DTexture9* texture;
  UINT level;
  IDirect3DSurface9** surface;
};

struct TextureLockArgs {
  IDirect3DTexture9* texture;
  UINT level;
  D3DLOCKED_RECT* locked;
  const RECT* rect;
  DWORD flags;
};

struct TextureUnlockArgs {
  IDirect3DTexture9* texture;
  UINT level;
};

struct SurfaceLockArgs {
  IDirect3DSurface9* surface;
  D3DLOCKED_RECT* locked;
  const RECT* rect;
  DWORD flags;
};

struct SurfaceUnlockArgs {
  IDirect3DSurface9* surface;
};

struct UpdateTextureArgs {
  IDirect3DDevice9* device;
  IDirect3DBaseTexture9* source;
  IDirect3DBaseTexture9* destination;
};

struct UpdateSurfaceArgs {
  IDirect3DDevice9* device;
  IDirect3DSurface9* source;
  const RECT* sourceRect;
  IDirect3DSurface9* destination;
  const POINT* destinationPoint;
};

// Set while a texture's own lock or unlock runs on this thread.
thread_local int t_insideTextureLock = 0;

class TextureLockScope {
 public:
  TextureLockScope() { ++t_insideTextureLock; }
  ~TextureLockScope() { --t_insideTextureLock; }
  TextureLockScope(const TextureLockScope&) = delete;
  TextureLockScope& operator=(const TextureLockScope&) = delete;
};

// Writes the record of a whole-level lock, or clears any record a lock of part of a level would
// otherwise leave behind for a later unlock to misuse.
void RecordLock(IDirect3DResource9* object, bool wholeLevel, const D3DLOCKED_RECT& locked, UINT level) {
  if (wholeLevel) {
    WriteTag(object, kLockedRectTag, LockedLevel9{locked.Pitch, locked.pBits, level});
    return;
  }
  LockedLevel9 previous{};
  if (ReadTag(object, kLockedRectTag, &previous) && previous.bits != nullptr) {
    WriteTag(object, kLockedRectTag, LockedLevel9{});
  }
}

// The record the ending lock left, taken off the object: an unlock uses it once.
bool TakeLockRecord(IDirect3DResource9* object, UINT level, LockedLevel9* locked) {
  if (!ReadTag(object, kLockedRectTag, locked) || locked->bits == nullptr) return false;
  WriteTag(object, kLockedRectTag, LockedLevel9{});
  return locked->level == level;
}

// The lock rectangle the game uses for a whole texture level: left 0, top 0, right and bottom one
// less than level 0's width and height.
bool IsWholeLevelRect(IDirect3DTexture9* texture, const RECT* rect) {
  if (rect == nullptr) return true;
  D3DSURFACE_DESC desc{};
  if (FAILED(texture->GetLevelDesc(0, &desc))) return false;
  return rect->left == 0 && rect->top == 0 && rect->right == static_cast<LONG>(desc.Width) - 1 &&
         rect->bottom == static_cast<LONG>(desc.Height) - 1;
}

}  // namespace

void __stdcall CreateTextureHandler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<D3d9Backend>(record, context, [&](D3d9Backend& d3d9, auto callOriginal) {
    auto& args = ArgumentsOf<CreateTextureArgs>(context);
    const HRESULT result = static_cast<HRESULT>(callOriginal());
    if (SUCCEEDED(result) && args.created != nullptr) d3d9.Follow(*args.created, kTextureMethods);
  });
}

void __stdcall GetSurfaceLevelHandler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<D3d9Backend>(record, context, [&](D3d9Backend& d3d9, auto callOriginal) {
    auto& args = ArgumentsOf<GetSurfaceLevelArgs>(context);
    const HRESULT result = static_cast<HRESULT>(callOriginal());
    IDirect3DSurface9* surface = SUCCEEDED(result) && args.surface != nullptr ? *args.surface : nullptr;
    if (surface == nullptr) return;
    d3d9.Follow(surface, kSurfaceMethods);
    WriteTag(surface, kSurfaceLevelTag, args.level);
  });
}

void __stdcall TextureLockRectHandler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<D3d9Backend>(record, context, [&](D3d9Backend& d3d9, auto callOriginal) {
    auto& args = ArgumentsOf<TextureLockArgs>(context);
    HRESULT result;
    {
      TextureLockScope inside;
      result = static_cast<HRESULT>(callOriginal());
    }
    if (InModuleWork() || args.texture == nullptr || d3d9.Atlases().IsModuleTexture(args.texture)) return;
    // A failed lock leaves whatever the caller's structure held: nothing to record from it.
    if (FAILED(result) || args.locked == nullptr || args.locked->pBits == nullptr) {
      RecordLock(args.texture, false, {}, args.level);
      return;
    }
    // A read-only lock cannot change the data, and re-keying data the module replaced would lose
    // the texture's recognition: only writable whole-level locks are inspected.
    const bool readOnly = (args.flags & D3DLOCK_READONLY) != 0;
    RecordLock(args.texture, !readOnly && IsWholeLevelRect(args.texture, args.rect), *args.locked, args.level);
  });
}

void __stdcall SurfaceLockRectHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    auto& args = ArgumentsOf<SurfaceLockArgs>(context);
    const HRESULT result = static_cast<HRESULT>(callOriginal());
    if (t_insideTextureLock != 0 || InModuleWork() || args.surface == nullptr) return;
    UINT level = 0xFFFFFFFF;  // a surface not obtained through GetSurfaceLevel has no level
    ReadTag(args.surface, kSurfaceLevelTag, &level);
    const bool mapped = SUCCEEDED(result) && args.locked != nullptr && args.locked->pBits != nullptr;
    const bool readOnly = (args.flags & D3DLOCK_READONLY) != 0;
    RecordLock(args.surface, mapped && !readOnly && level == 0 && args.rect == nullptr,
               mapped ? *args.locked : D3DLOCKED_RECT{}, level);
  });
}

void __stdcall TextureUnlockRectHandler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<D3d9Backend>(record, context, [&](D3d9Backend& d3d9, auto callOriginal) {
    auto& args = ArgumentsOf<TextureUnlockArgs>(context);
    LockedLevel9 locked{};
    D3DSURFACE_DESC desc{};
    if (!InModuleWork() && args.texture != nullptr && !d3d9.Atlases().IsModuleTexture(args.texture) &&
        TakeLockRecord(args.texture, args.level, &locked) && SUCCEEDED(args.texture->GetLevelDesc(args.level, &desc))) {
      d3d9.InspectUnlockedLevel(args.texture, desc.Format, desc.Width, desc.Height, locked, false);
    }
    // The level is unlocked only after the inspection and any replacement.
    TextureLockScope inside;
    callOriginal();
  });
}

void __stdcall SurfaceUnlockRectHandler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<D3d9Backend>(record, context, [&](D3d9Backend& d3d9, auto callOriginal) {
    auto& args = ArgumentsOf<SurfaceUnlockArgs>(context);
    LockedLevel9 locked{};
    D3DSURFACE_DESC desc{};
    if (t_insideTextureLock == 0 && !InModuleWork() && args.surface != nullptr &&
        TakeLockRecord(args.surface, 0, &locked) && SUCCEEDED(args.surface->GetDesc(&desc))) {
      // Only a surface obtained through GetSurfaceLevel carries a record, so it has its texture.
      IDirect3DTexture9* container = nullptr;
      if (SUCCEEDED(args.surface->GetContainer(IID_IDirect3DTexture9, reinterpret_cast<void**>(&container))) &&
          container != nullptr) {
        if (!d3d9.Atlases().IsModuleTexture(container)) {
          d3d9.InspectUnlockedLevel(container, desc.Format, desc.Width, desc.Height, locked, true);
        }
        container->Release();
      }
    }
    callOriginal();
  });
}

// A copy carries the source's tag along (null included); a source without the entry leaves the
// destination's tag as it was.
void __stdcall UpdateTextureHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    auto& args = ArgumentsOf<UpdateTextureArgs>(context);
    callOriginal();
    GlyphFont* font = nullptr;
    if (args.source != nullptr && args.destination != nullptr && ReadTag(args.source, kFontTextureTag, &font)) {
      WriteTag(args.destination, kFontTextureTag, font);
    }
  });
}

void __stdcall UpdateSurfaceHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    auto& args = ArgumentsOf<UpdateSurfaceArgs>(context);
    callOriginal();
    if (args.source == nullptr || args.destination == nullptr) return;
    IDirect3DTexture9* from = nullptr;
    IDirect3DTexture9* to = nullptr;
    args.source->GetContainer(IID_IDirect3DTexture9, reinterpret_cast<void**>(&from));
    args.destination->GetContainer(IID_IDirect3DTexture9, reinterpret_cast<void**>(&to));
    GlyphFont* font = nullptr;
    if (from != nullptr && to != nullptr && ReadTag(from, kFontTextureTag, &font)) WriteTag(to, kFontTextureTag, font);
    if (from != nullptr) from->Release();
    if (to != nullptr) to->Release();
  });
}
