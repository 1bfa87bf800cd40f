/*
 * Gives the module its own way to call OpenGL past its hooks and reads and sets the current
 * context's state around its uploads. OwnGl::Calls resolves the module's four calls once, on first
 * use, through Unhooked, which takes an installed hook's trampoline or else the plain export. The
 * remaining helpers read integers from the context current on the calling thread, and
 * OwnUnpackScope clears the game's unpack settings for the module's uploads and restores them when
 * it ends.
 */
#include "graphics/opengl/gl_calls.h"

#include <GL/glext.h>

#include "base/srw_lock.h"
#include "graphics/opengl/gl_handlers.h"
#include "hooking/hook_registry.h"

namespace {

// The hooked function's own code through its record's trampoline; the function itself when it
// is not hooked (then it runs no handler of ours either).
template <typename Function>
void Unhooked(HookRegistry& hooks, const char* name, HookHandler handler, Function* function) noexcept {
  void* exported = OpenGlFunction(name);
  HookRecord* record = exported != nullptr ? FindOrCreateHookRecord(hooks, exported, handler) : nullptr;
  *function = reinterpret_cast<Function>(record != nullptr && record->status == HookStatus::kInstalled
                                             ? static_cast<void*>(record->trampoline)
                                             : exported);
}

// These are the calls the module makes for its own uploads and binds, so that they do not run
// through the handlers again.
OwnGlCalls ResolveOwnGl(HookRegistry& hooks) noexcept {
  OwnGlCalls calls{};
  Unhooked(hooks, "glBindTexture", BindTextureHandler, &calls.bindTexture);
  Unhooked(hooks, "glTexImage2D", TexImage2DHandler, &calls.texImage2D);
  Unhooked(hooks, "glTexSubImage2D", TexSubImage2DHandler, &calls.texSubImage2D);
  Unhooked(hooks, "wglGetProcAddress", WglGetProcAddressHandler, &calls.getProcAddress);
  return calls;
}

}  // namespace

void* OpenGlFunction(const char* name) noexcept {
  // GetModuleHandleW does not load the library: until the game loads it, every lookup yields
  // nullptr.
  HMODULE library = GetModuleHandleW(L"opengl32.dll");
  return library != nullptr ? reinterpret_cast<void*>(GetProcAddress(library, name)) : nullptr;
}

const OwnGlCalls& OwnGl::Calls() noexcept {
  // Double-checked: the release store below publishes calls_ fully filled, so a thread that sees
  // resolved_ true by acquire reads it without the lock.
  if (!resolved_.load(std::memory_order_acquire)) {
    ExclusiveLock hold(lock_);
    if (!resolved_.load(std::memory_order_relaxed)) {
      calls_ = ResolveOwnGl(hooks_);
      resolved_.store(true, std::memory_order_release);
    }
  }
  return calls_;
}

GLint GlInteger(GLenum name) noexcept {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

GLuint BoundTexture2D() noexcept { return static_cast<GLuint>(GlInteger(GL_TEXTURE_BINDING_2D)); }

UnpackLayout CurrentUnpackLayout(const GlContextInfo& context) noexcept {
  UnpackLayout layout;
  layout.alignment = GlInteger(GL_UNPACK_ALIGNMENT);
  layout.rowLength = GlInteger(GL_UNPACK_ROW_LENGTH);
  layout.skipPixels = GlInteger(GL_UNPACK_SKIP_PIXELS);
  layout.skipRows = GlInteger(GL_UNPACK_SKIP_ROWS);
  if (context.unpackBuffers) layout.buffer = GlInteger(GL_PIXEL_UNPACK_BUFFER_BINDING);
  return layout;
}

// Example: width 256 at pitch 1024 with alignment 4 is tight (1024 % 4 == 0); a row length of 512,
// any skip, or a bound unpack buffer is not.
bool IsTightLayout(const UnpackLayout& layout, GLsizei width, uint32_t pitch) noexcept {
  return layout.buffer == 0 && (layout.rowLength == 0 || layout.rowLength == width) && layout.skipPixels == 0 &&
         layout.skipRows == 0 && layout.alignment > 0 && pitch % static_cast<uint32_t>(layout.alignment) == 0;
}

OwnUnpackScope::OwnUnpackScope(const GlContextInfo& context) noexcept
    : context_(context), game_(CurrentUnpackLayout(context)) {
  // Only what differs from the module's needs is set, and later put back.
  if (game_.rowLength != 0) glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (game_.skipPixels != 0) glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  if (game_.skipRows != 0) glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  if (game_.buffer != 0) context_.bindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

OwnUnpackScope::~OwnUnpackScope() {
  // Mirrors the constructor's conditions, so only what was changed is put back.
  if (game_.rowLength != 0) glPixelStorei(GL_UNPACK_ROW_LENGTH, game_.rowLength);
  if (game_.skipPixels != 0) glPixelStorei(GL_UNPACK_SKIP_PIXELS, game_.skipPixels);
  if (game_.skipRows != 0) glPixelStorei(GL_UNPACK_SKIP_ROWS, game_.skipRows);
  if (game_.buffer != 0) context_.bindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(game_.buffer));
}

bool CompilingDisplayList(const GlContextInfo& context) noexcept {
  // GL_LIST_INDEX is nonzero only between glNewList and glEndList.
  return context.displayLists && GlInteger(GL_LIST_INDEX) != 0;
}
