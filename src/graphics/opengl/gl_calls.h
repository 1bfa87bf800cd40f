// The OpenGL calls the module makes for its own work. The hooked functions are called through
// their hook records' trampolines, so the module's binds and uploads never pass through its own
// handlers: they are never keyed, recognised, replaced, and never make a name forgotten.
#pragma once
#include <windows.h>
#include <GL/gl.h>

#include <atomic>

#include "graphics/opengl/gl_context_info.h"

class HookRegistry;

// OPENGL32.dll's export of that name (what the import table holds), or null.
void* OpenGlFunction(const char* name) noexcept;

struct OwnGlCalls {
  void(WINAPI* bindTexture)(GLenum target, GLuint texture);
  void(WINAPI* texImage2D)(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                           GLint border, GLenum format, GLenum type, const void* pixels);
  void(WINAPI* texSubImage2D)(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                              GLenum format, GLenum type, const void* pixels);
  PROC(WINAPI* getProcAddress)(LPCSTR name);
};

// The module's own calls, resolved at the first use: the bootstrap installed the hooks before any
// handler could run. If a game thread gets here while it is still installing them, the hooked
// functions themselves are kept; the module's calls then pass through its handlers, which stand
// back for its own work.
class OwnGl {
 public:
  explicit OwnGl(HookRegistry& hooks) noexcept : hooks_(hooks) {}
  OwnGl(const OwnGl&) = delete;
  OwnGl& operator=(const OwnGl&) = delete;

  const OwnGlCalls& Calls() noexcept;

 private:
  HookRegistry& hooks_;
  SRWLOCK lock_ = SRWLOCK_INIT;  // held while the calls are resolved, once
  std::atomic<bool> resolved_{false};
  OwnGlCalls calls_{};
};

GLint GlInteger(GLenum name) noexcept;
GLuint BoundTexture2D() noexcept;

// How client memory is read for an upload: the game's pixel-store settings and unpack buffer.
struct UnpackLayout {
  GLint alignment = 4;
  GLint rowLength = 0;
  GLint skipPixels = 0;
  GLint skipRows = 0;
  GLint buffer = 0;  // an unpack buffer is bound: the pixel argument is an offset into it
};
UnpackLayout CurrentUnpackLayout(const GlContextInfo& context) noexcept;

// Where the game's data lies in client memory in rows of exactly `pitch` bytes, from the pixel
// pointer on: what the key assumes and a replacement file holds.
bool IsTightLayout(const UnpackLayout& layout, GLsizei width, uint32_t pitch) noexcept;

// For the module's own uploads of whole atlas rows from client memory: no row length, no skips
// and no unpack buffer while it lives; whatever the game had is put back at its end. The
// alignment is left alone: an atlas row (8192 bytes) is a multiple of every alignment.
class OwnUnpackScope {
 public:
  explicit OwnUnpackScope(const GlContextInfo& context) noexcept;
  ~OwnUnpackScope();
  OwnUnpackScope(const OwnUnpackScope&) = delete;
  OwnUnpackScope& operator=(const OwnUnpackScope&) = delete;

 private:
  const GlContextInfo& context_;
  UnpackLayout game_;
};

// True while the game compiles a display list: calls would be recorded into the list instead of run.
bool CompilingDisplayList(const GlContextInfo& context) noexcept;
