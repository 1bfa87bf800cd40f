// Direct3D 9: the glyph atlas takes the place of the game's font texture, and textures are
// recognised and replaced when the game fills them. The backend owns the atlases (per device and
// font, with each font's current layout), the records of texture locks in progress and the few
// objects it marked; a font texture's font lives on the texture as private data. Its handlers
// (d3d9_handlers.h) reach it through their hook records.
//
// What is hooked, and from where:
//   Direct3DCreate9, Direct3DCreate9Ex (the bootstrap)  -> the creation methods of IDirect3D9(Ex)
//   CreateDevice / CreateDeviceEx (when they succeed)   -> the device methods below
//   device: Release, Reset, CreateTexture, UpdateSurface, UpdateTexture, BeginScene, SetTexture
//   texture: GetSurfaceLevel, LockRect, UnlockRect;  surface: LockRect, UnlockRect
// Every method but the creations has a typed hook: a call with nothing to do costs a few
// instructions. At an unlock of a whole level the data is keyed: a font texture is tagged with its
// font and marked, and its font gets an atlas on that device; a replacement file's texels go over
// the data. At BeginScene, and when a font texture is bound, the atlases receive the glyphs they
// have not seen. SetTexture binds the device's atlas in place of a tagged texture; it reads the
// tag only of the marked objects and never calls through any other.
#pragma once
#include <d3d9.h>

#include <cstddef>

#include "base/pointer_set.h"
#include "base/thread_depth.h"
#include "graphics/d3d9/atlas9.h"
#include "graphics/d3d9/d3d9_lock_records.h"
#include "graphics/d3d9/d3d9_marked_objects.h"
#include "graphics/graphics_backend.h"
#include "graphics/graphics_services.h"
#include "graphics/method_hooks.h"

class D3d9Backend final : public GraphicsBackend {
 public:
  explicit D3d9Backend(const GraphicsServices& services) noexcept
      : services_(services), atlases_(services.fonts, services.glyphLock, marks_) {}

  void HookEntryPoints() noexcept override;

  // Hooks the rows' methods of a runtime object the game received, for this backend.
  template <typename Rows>
  void Follow(const void* object, const Rows& rows) noexcept {
    Hook(object, rows);
  }
  // The same for objects the game makes by the thousand (textures, surfaces): objects of one
  // implementation share one method table, so once the rows are hooked on a table, `followed`
  // (one set per row table) makes every later object of it cost a compare.
  template <typename Rows>
  void FollowEach(const void* object, const Rows& rows, PointerSet<8>& followed) noexcept {
    if (object == nullptr) return;
    const void* table = *static_cast<const void* const*>(object);
    if (followed.Contains(table)) return;
    Hook(object, rows);
    followed.Add(table);
  }
  PointerSet<8>& FollowedTextures() noexcept { return followedTextures_; }
  PointerSet<8>& FollowedSurfaces() noexcept { return followedSurfaces_; }

  // The shared unlock steps: key the unlocked level's data, tag the holder texture (the unlocked
  // texture, or the container of an unlocked surface), give a font texture's font its atlas on
  // the texture's device in the texture's layout, and put a replacement file's texels over the data.
  // `level` is the holder's level the data belongs to.
  void InspectUnlockedLevel(IDirect3DBaseTexture9* holder, UINT level, bool isSurface, D3DFORMAT format, UINT width,
                            UINT height, const LockedLevel9& locked) noexcept;

  // What SetTexture binds on the device in place of `texture`: the device's atlas of the font the
  // texture is tagged with (null when there is none), or the texture itself. Only for objects
  // Marks() may contain.
  IDirect3DBaseTexture9* Binding(IDirect3DDevice9* device, IDirect3DBaseTexture9* texture) noexcept;

  // The font tag of a texture: written on any texture, read only from marked objects. A texture
  // tagged with a font is marked for as long as it lives, and so are its level surfaces (the game
  // may copy a level into another texture with UpdateSurface).
  void WriteFontTag(IDirect3DBaseTexture9* texture, GlyphFont* font) noexcept;
  bool ReadFontTag(IDirect3DResource9* object, GlyphFont** font) const noexcept;

  const GraphicsServices& Services() const noexcept { return services_; }
  D3d9Atlases& Atlases() noexcept { return atlases_; }
  const D3d9Atlases& Atlases() const noexcept { return atlases_; }
  D3d9MarkedObjects& Marks() noexcept { return marks_; }
  D3d9LockRecords& LockRecords() noexcept { return lockRecords_; }
  // Set while a texture's own lock or unlock runs on this thread: the surface handlers that Wine's
  // runtime runs inside it stand back, and the texture handler alone keeps the record.
  ThreadDepth& InsideTextureLock() noexcept { return insideTextureLock_; }

 private:
  template <size_t N>
  void Hook(const void* object, const MethodHookRow (&rows)[N]) noexcept {
    HookMethods(services_.hooks, object, rows, this);
  }
  template <size_t N>
  void Hook(const void* object, const TypedMethodHookRow (&rows)[N]) noexcept {
    HookTypedMethods(services_.hooks, object, rows, this);
  }

  const GraphicsServices& services_;
  D3d9MarkedObjects marks_;  // before the atlases, which mark theirs in it
  D3d9Atlases atlases_;
  D3d9LockRecords lockRecords_;
  ThreadDepth insideTextureLock_;
  PointerSet<8> followedTextures_;  // method tables of textures whose rows are hooked
  PointerSet<8> followedSurfaces_;
};
