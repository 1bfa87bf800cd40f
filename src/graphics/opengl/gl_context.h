// Which OpenGL context a call runs in, and what that context can be asked.
//
// Texture names belong to a share group: the contexts that share their objects because the game
// joined them with wglShareLists or created one with a share context (wglCreateContextAttribsARB).
// Every name the module records is kept under the share group of the context that was current when
// it saw the name, and bound only while a context of that group is current: a name from one group
// is never bound in another, where it would name some other texture or none. A context the module
// never saw joined to another is a group of its own.
#pragma once
#include <windows.h>
#include <GL/gl.h>

#include <cstdint>

#include "hooking/hook_record.h"

struct GlContextInfo {
  uint32_t group = 0;           // never 0 for a current context
  bool displayLists = false;    // GL_LIST_INDEX may be queried: the context has display lists
  bool immutableTextures = false;  // GL_TEXTURE_IMMUTABLE_FORMAT may be queried
  // GL_PIXEL_UNPACK_BUFFER_BINDING may be queried; bindBuffer (never null then) unbinds it.
  bool unpackBuffers = false;
  void(WINAPI* bindBuffer)(GLenum target, GLuint buffer) = nullptr;
};

// The current context's group and what it can be asked (learnt once per context, with a few
// queries that raise no GL error in any context). False when no context is current.
bool CurrentGlContext(GlContextInfo* info) noexcept;

// The contexts' lives, as the game's successful calls report them. A group whose last context is
// deleted is returned (its names are gone with it); 0 otherwise.
uint32_t GlContextDeleted(HGLRC context) noexcept;
// `joining` shares the objects of `owner` from now on; it leaves its own group, which is returned
// when no other context is left in it (0 otherwise).
uint32_t GlContextSharesWith(HGLRC joining, HGLRC owner) noexcept;
