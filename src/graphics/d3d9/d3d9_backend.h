// Direct3D 9: the glyph atlas takes the place of the game's font texture, and textures are
// recognised and replaced when the game fills them. The backend owns the atlases (with each font's
// current layout); what it knows of one texture (its font, a lock in progress, a surface's level)
// lives on the texture as private data. Its handlers (d3d9_handlers.h) reach it through their
// hook records.
//
// What is hooked, and from where:
//   Direct3DCreate9, Direct3DCreate9Ex (the bootstrap)  -> the creation methods of IDirect3D9(Ex)
//   CreateDevice / CreateDeviceEx                       -> the device methods below
//   device: CreateTexture, UpdateSurface, UpdateTexture, BeginScene, SetTexture (+ pass-throughs)
//   texture: GetSurfaceLevel, LockRect, UnlockRect;  surface: LockRect, UnlockRect
// At an unlock of a whole level the data is keyed: a font texture is tagged with its font and its
// font gets an atlas texture on that device; a replacement file's texels go over the data. At
// BeginScene the queued glyphs reach the CPU atlas and the rows they changed reach the atlas
// textures. SetTexture binds the atlas in place of any tagged texture.
#pragma once
#include <d3d9.h>

#include <cstddef>

#include "graphics/d3d9/atlas9.h"
#include "graphics/graphics_backend.h"
#include "graphics/graphics_services.h"
#include "graphics/method_hooks.h"

// The record a whole-level lock leaves on the locked texture or surface: the locked rectangle's
// pitch and bits, and the level they belong to.
struct LockedLevel9 {
  INT pitch;
  void* bits;
  UINT level;
};

class D3d9Backend final : public GraphicsBackend {
 public:
  explicit D3d9Backend(const GraphicsServices& services) noexcept
      : services_(services), atlases_(services.fonts, services.glyphLock) {}

  void HookEntryPoints() noexcept override;

  // Hooks the rows' methods of a runtime object the game received, for this backend.
  template <size_t N>
  void Follow(const void* object, const MethodHookRow (&rows)[N]) noexcept {
    HookMethods(services_.hooks, object, rows, this);
  }

  // The shared unlock steps: key the unlocked level's data, tag the holder texture (the unlocked
  // texture, or the container of an unlocked surface), give a font texture's font its atlas in
  // the texture's layout, and put a replacement file's texels over the data.
  void InspectUnlockedLevel(IDirect3DBaseTexture9* holder, D3DFORMAT format, UINT width, UINT height,
                            const LockedLevel9& locked, bool isSurface) noexcept;

  const GraphicsServices& Services() const noexcept { return services_; }
  D3d9Atlases& Atlases() noexcept { return atlases_; }
  const D3d9Atlases& Atlases() const noexcept { return atlases_; }

 private:
  const GraphicsServices& services_;
  D3d9Atlases atlases_;
};
