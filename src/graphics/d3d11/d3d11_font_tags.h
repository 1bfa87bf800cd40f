// The font tag on Direct3D 11 objects (textures, and the atlases standing in for them), and the
// objects the module has ever tagged: only those have their private data read, so that binding
// the game's other views costs no private-data read per view. Every font tag the Direct3D 11 side
// writes goes through here.
#pragma once
#include <d3d11.h>

#include "base/pointer_set.h"

struct GlyphFont;

class D3d11FontTags {
 public:
  D3d11FontTags() = default;
  D3d11FontTags(const D3d11FontTags&) = delete;
  D3d11FontTags& operator=(const D3d11FontTags&) = delete;

  // Writes the font tag (null takes it off).
  void Write(ID3D11DeviceChild* object, GlyphFont* font) noexcept;
  // The font the object's tag names, or null.
  GlyphFont* Of(ID3D11DeviceChild* object) const noexcept;
  // False when the object carries no tag for sure, known from its pointer alone.
  bool MayHold(const void* object) const noexcept { return tagged_.MayContain(object); }

 private:
  // An address may stay after its object is gone, and then only costs a private-data read; when
  // the set is full, every object's tag is read, as if all were listed.
  PointerSet<64> tagged_;
};
