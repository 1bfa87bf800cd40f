#include "graphics/opengl/gl_context.h"

#include <GL/glext.h>

#include <cstring>
#include <vector>

#include "base/srw_lock.h"
#include "graphics/opengl/gl_calls.h"

GlContexts::KnownContext* GlContexts::Find(HGLRC context) noexcept {
  for (KnownContext& known : contexts_) {
    if (known.context == context) return &known;
  }
  return nullptr;
}

// Under the exclusive lock: the context's entry, made with a group of its own if it is new.
GlContexts::KnownContext& GlContexts::FindOrAdd(HGLRC context) {
  if (KnownContext* known = Find(context)) return *known;
  KnownContext known{context, false, {}};
  known.info.group = ++lastGroup_;
  contexts_.push_back(known);
  return contexts_.back();
}

bool GlContexts::GroupInUse(uint32_t group) const noexcept {
  for (const KnownContext& known : contexts_) {
    if (known.info.group == group) return true;
  }
  return false;
}

namespace {

bool HasExtension(const char* extensions, const char* name) {
  const size_t length = std::strlen(name);
  for (const char* at = extensions; at != nullptr && (at = std::strstr(at, name)) != nullptr; at += length) {
    const bool starts = at == extensions || at[-1] == ' ';
    if (starts && (at[length] == ' ' || at[length] == '\0')) return true;
  }
  return false;
}

// What the current context can be asked without raising a GL error the game could read back:
// display lists are gone from core and forward-compatible contexts, unpack buffers came with
// version 2.1 or an extension, immutable textures with 4.2. A 3.1 context is taken to have no
// display lists (telling would need glGetStringi); the module then simply never asks whether one
// is being compiled. The group is left as it is.
void Probe(OwnGl& own, GlContextInfo* known) {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0, minor = 0;
  if (version != nullptr) {
    for (; *version >= '0' && *version <= '9'; ++version) major = major * 10 + (*version - '0');
    if (*version == '.') {
      for (++version; *version >= '0' && *version <= '9'; ++version) minor = minor * 10 + (*version - '0');
    }
  }
  const int number = major * 10 + minor;
  known->immutableTextures = number >= 42;
  if (number < 30) {
    known->displayLists = true;
  } else if (number == 30) {
    known->displayLists = (GlInteger(GL_CONTEXT_FLAGS) & GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT) == 0;
  } else if (number >= 32) {
    known->displayLists = (GlInteger(GL_CONTEXT_PROFILE_MASK) & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) != 0;
  }
  const char* bindName = nullptr;
  if (number >= 21) {
    bindName = "glBindBuffer";
  } else if (number >= 10) {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (HasExtension(extensions, "GL_ARB_pixel_buffer_object") || HasExtension(extensions, "GL_EXT_pixel_buffer_object")) {
      bindName = "glBindBufferARB";
    }
  }
  if (bindName != nullptr) {
    known->bindBuffer =
        reinterpret_cast<void(WINAPI*)(GLenum, GLuint)>(reinterpret_cast<void*>(own.Calls().getProcAddress(bindName)));
  }
  known->unpackBuffers = known->bindBuffer != nullptr;
}

}  // namespace

bool GlContexts::Current(GlContextInfo* info) noexcept {
  HGLRC current = wglGetCurrentContext();
  if (current == nullptr) return false;
  {
    SharedLock held(lock_);
    const KnownContext* known = Find(current);
    if (known != nullptr && known->probed) {
      *info = known->info;
      return true;
    }
  }
  // First sight of this context: learn its capabilities outside the lock (they are GL calls),
  // then keep them. Only this thread can make this context's calls, so nobody probes it twice.
  GlContextInfo probe{};
  Probe(own_, &probe);
  try {
    ExclusiveLock held(lock_);
    KnownContext& known = FindOrAdd(current);
    probe.group = known.info.group;
    known.info = probe;
    known.probed = true;
    *info = known.info;
    return true;
  } catch (...) {
    return false;  // no memory for the entry: the module does nothing in this context this time
  }
}

uint32_t GlContexts::Deleted(HGLRC context) noexcept {
  ExclusiveLock held(lock_);
  for (size_t i = 0; i < contexts_.size(); ++i) {
    if (contexts_[i].context != context) continue;
    const uint32_t group = contexts_[i].info.group;
    contexts_.erase(contexts_.begin() + static_cast<ptrdiff_t>(i));
    return GroupInUse(group) ? 0 : group;
  }
  return 0;
}

uint32_t GlContexts::SharesWith(HGLRC joining, HGLRC owner) noexcept {
  if (joining == nullptr || owner == nullptr || joining == owner) return 0;
  try {
    ExclusiveLock held(lock_);
    const uint32_t group = FindOrAdd(owner).info.group;
    KnownContext& known = FindOrAdd(joining);  // may move the vector: the owner's group was copied
    const uint32_t left = known.info.group;
    known.info.group = group;
    return left != group && !GroupInUse(left) ? left : 0;
  } catch (...) {
    return 0;
  }
}
