// Direct3D built on OpenGL. Under Wine, d3d8, d3d9, d3d10 and d3d11 all draw through wined3d.dll,
// which calls the same OPENGL32.dll functions a game would, often from a rendering thread of its
// own. Those calls are the runtime's rendering of work the Direct3D hooks have already handled:
// taken for the game's own they would key the runtime's copies of the game's textures, record its
// copy of the font texture and write the atlas into storage the runtime manages, and drain queued
// glyphs on the runtime's thread at any moment. The OpenGL handlers pass them through untouched.
#pragma once
#include <cstdint>

#include "hooking/run_handler.h"

// Notes where the Direct3D-on-OpenGL runtimes lie in memory. Called once the Direct3D libraries are
// loaded (they bring their runtime with them and are never unloaded) and before the OpenGL hooks go
// in.
void NoteDirect3dOnOpenGl() noexcept;

// Whether code at this address belongs to a Direct3D-on-OpenGL runtime.
bool IsDirect3dOnOpenGlCode(uint32_t address) noexcept;

// RunHandler for the OpenGL handlers: a call the runtime makes only runs the original.
template <typename Body>
void RunGlHandler(HookRecord* record, RegisterContext* context, Body body) noexcept {
  if (IsDirect3dOnOpenGlCode(context->returnAddress)) {
    CallOriginal(record, context);
    return;
  }
  RunHandler(record, context, body);
}
