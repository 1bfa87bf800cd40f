// OpenGL: the glyph atlas goes into the game's font textures, and textures are recognised and
// replaced as the game specifies their images. The backend owns the contexts it has seen (their
// share groups), the recorded font textures of each group, the module's own calls past its hooks,
// and where the Direct3D runtimes built on OpenGL lie. Its handlers (gl_handlers.h) reach it
// through their hook records.
//
// What is hooked, and from where:
//   the bootstrap (OPENGL32.dll's own exports): glTexImage2D, glTexSubImage2D, glBindTexture,
//     wglGetProcAddress, glDeleteTextures, wglDeleteContext, wglShareLists, wglCreateContext
//   wglGetProcAddress, for the names below in any letter case: glCompressedTexImage2D and
//     glCompressedTexImage2DARB (one handler), glCompressedTexSubImage2DARB,
//     wglCreateContextAttribsARB
// An upload from client memory is keyed: data of a font texture's key makes the bound texture a
// recorded font texture of its share group, and a replacement file's texels reach the driver in
// place of the game's. A recorded texture owes the atlas until it holds it; at the game's binds
// the queued glyphs reach the CPU atlas and every texture of the current group that owes anything
// receives it: the whole image if the module's atlas is not what it holds, otherwise only the rows
// that changed. Names are forgotten when the game deletes them or specifies their image anew with
// data that is not a font texture's, and with the last context of their group. Calls a Direct3D
// runtime built on OpenGL makes are not the game's: they only run the original.
#pragma once
#include <cstdint>

#include "graphics/graphics_backend.h"
#include "graphics/graphics_services.h"
#include "graphics/opengl/direct3d_on_opengl.h"
#include "graphics/opengl/gl_atlas.h"
#include "graphics/opengl/gl_calls.h"
#include "graphics/opengl/gl_context.h"
#include "hooking/run_handler.h"

class GlBackend final : public GraphicsBackend {
 public:
  explicit GlBackend(const GraphicsServices& services) noexcept
      : services_(services),
        own_(services.hooks),
        contexts_(own_),
        fontTextures_(services.fonts, services.glyphLock, own_) {}

  // Notes the Direct3D runtimes built on OpenGL (the Direct3D libraries are loaded by then), then
  // hooks OPENGL32.dll's own functions.
  void HookEntryPoints() noexcept override;

  // wglGetProcAddress handed out `function` for `name`: hooks it when it is one the module follows.
  void HookExtension(const char* name, void* function) noexcept;

  // Whether a call returning here comes from a Direct3D runtime built on OpenGL.
  bool IsDirect3dOnOpenGlCall(uint32_t returnAddress) const noexcept { return direct3d_.Contains(returnAddress); }

  const GraphicsServices& Services() const noexcept { return services_; }
  GlContexts& Contexts() noexcept { return contexts_; }
  GlFontTextures& FontTextures() noexcept { return fontTextures_; }
  const GlFontTextures& FontTextures() const noexcept { return fontTextures_; }

 private:
  const GraphicsServices& services_;
  OwnGl own_;
  GlContexts contexts_;
  GlFontTextures fontTextures_;
  Direct3dOnOpenGl direct3d_;
};

// RunHandlerOf for the OpenGL handlers: the body gets the backend, and a call a Direct3D runtime
// built on OpenGL makes only runs the original.
template <typename Body>
void RunGlHandler(HookRecord* record, RegisterContext* context, Body body) noexcept {
  GlBackend* gl = OwnerOf<GlBackend>(record);
  if (gl == nullptr || gl->IsDirect3dOnOpenGlCall(context->returnAddress)) {
    CallOriginal(record, context);
    return;
  }
  RunHandler(record, context, [&](auto callOriginal) { body(*gl, callOriginal); });
}
