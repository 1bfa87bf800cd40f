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
#include <vector>

#include "graphics/opengl/gl_context_info.h"

class OwnGl;

// The contexts the module has seen: a few per game, in a short list searched under a slim lock
// that no GL call is made under.
class GlContexts {
 public:
  // The module's own calls, for what a context is asked when it is first seen.
  explicit GlContexts(OwnGl& own) noexcept : own_(own) {}
  GlContexts(const GlContexts&) = delete;
  GlContexts& operator=(const GlContexts&) = delete;

  // The current context's group and what it can be asked (learnt once per context, with a few
  // queries that raise no GL error in any context). False when no context is current.
  bool Current(GlContextInfo* info) noexcept;

  // The contexts' lives, as the game's successful calls report them. A group whose last context
  // is deleted is returned (its names are gone with it); 0 otherwise.
  uint32_t Deleted(HGLRC context) noexcept;
  // `joining` shares the objects of `owner` from now on; it leaves its own group, which is
  // returned when no other context is left in it (0 otherwise).
  uint32_t SharesWith(HGLRC joining, HGLRC owner) noexcept;

 private:
  struct KnownContext {
    HGLRC context;
    bool probed;         // the capabilities were learnt
    GlContextInfo info;  // its group, and its capabilities once probed
  };

  KnownContext* Find(HGLRC context) noexcept;
  KnownContext& FindOrAdd(HGLRC context);
  bool GroupInUse(uint32_t group) const noexcept;

  OwnGl& own_;
  SRWLOCK lock_ = SRWLOCK_INIT;
  std::vector<KnownContext> contexts_;
  uint32_t lastGroup_ = 0;
};
