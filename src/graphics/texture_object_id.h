// Which image of which runtime object a texture level is, as the graphics APIs name their
// textures: the texture dump counts the contents each one was given.
#pragma once
#include <cstdint>

struct TextureObjectId {
  uintptr_t object = 0;  // Direct3D: the texture's address; OpenGL: the texture's name
  uint32_t group = 0;    // OpenGL: the share group the name belongs to; Direct3D: 0
  uint32_t image = 0;    // the mip level (with OpenGL, the cube face in the bits above it)
  // The object was made by the call that hands the level over: whatever was counted under the same
  // address belonged to an object that no longer exists.
  bool created = false;
};
