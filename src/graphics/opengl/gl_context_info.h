// What the module knows of one OpenGL context: its share group and what it can be asked without
// raising a GL error the game could read back (see gl_context.h).
#pragma once
#include <windows.h>
#include <GL/gl.h>

#include <cstdint>

struct GlContextInfo {
  uint32_t group = 0;           // never 0 for a current context
  bool displayLists = false;    // GL_LIST_INDEX may be queried: the context has display lists
  bool immutableTextures = false;  // GL_TEXTURE_IMMUTABLE_FORMAT may be queried
  // GL_PIXEL_UNPACK_BUFFER_BINDING may be queried; bindBuffer (never null then) unbinds it.
  bool unpackBuffers = false;
  void(WINAPI* bindBuffer)(GLenum target, GLuint buffer) = nullptr;
};
