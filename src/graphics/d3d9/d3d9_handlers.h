// Direct3D 9: the glyph atlas takes the place of the game's font texture, and textures are
// recognised and replaced when the game fills them.
//
// What is hooked, and from where:
//   Direct3DCreate9, Direct3DCreate9Ex (bootstrap)  -> the creation methods of IDirect3D9(Ex)
//   CreateDevice / CreateDeviceEx                   -> the device methods below
//   device: CreateTexture, UpdateSurface, UpdateTexture, BeginScene, SetTexture (+ pass-throughs)
//   texture: GetSurfaceLevel, LockRect, UnlockRect;  surface: LockRect, UnlockRect
// At an unlock of a whole level the data is keyed: a font texture is tagged with its font and its
// font gets an atlas texture on that device; a replacement file's texels go over the data. At
// BeginScene the queued glyphs reach the CPU atlas and the rows they changed reach the atlas
// textures. SetTexture binds the atlas in place of any tagged texture.
#pragma once
#include <d3d9.h>

#include "hooking/hook_record.h"

struct GlyphFont;

void __stdcall Direct3DCreate9Handler(HookRecord* record, RegisterContext* context);
void __stdcall Direct3DCreate9ExHandler(HookRecord* record, RegisterContext* context);
void __stdcall CreateDeviceHandler(HookRecord* record, RegisterContext* context);
void __stdcall CreateDeviceExHandler(HookRecord* record, RegisterContext* context);
void __stdcall BeginSceneHandler(HookRecord* record, RegisterContext* context);
void __stdcall BeginSceneExHandler(HookRecord* record, RegisterContext* context);
void __stdcall SetTextureHandler(HookRecord* record, RegisterContext* context);

void __stdcall CreateTextureHandler(HookRecord* record, RegisterContext* context);
void __stdcall GetSurfaceLevelHandler(HookRecord* record, RegisterContext* context);
void __stdcall TextureLockRectHandler(HookRecord* record, RegisterContext* context);
void __stdcall TextureUnlockRectHandler(HookRecord* record, RegisterContext* context);
void __stdcall SurfaceLockRectHandler(HookRecord* record, RegisterContext* context);
void __stdcall SurfaceUnlockRectHandler(HookRecord* record, RegisterContext* context);
void __stdcall UpdateTextureHandler(HookRecord* record, RegisterContext* context);
void __stdcall UpdateSurfaceHandler(HookRecord* record, RegisterContext* context);

// The shared unlock steps: key the unlocked level's data, tag the holder texture (the unlocked
// texture, or the container of an unlocked surface), give a font texture's font its atlas, and put
// a replacement file's texels over the data.
struct LockedLevel9 {
  INT pitch;
  void* bits;
  UINT level;
};
void InspectUnlockedLevel(IDirect3DBaseTexture9* holder, D3DFORMAT format, UINT width, UINT height,
                          const LockedLevel9& locked, bool isSurface);
