// wglGetProcAddress hands out the extension functions the module follows; the context functions
// tell it which contexts share their textures and when a context's names are gone, and the game's
// first context is its first device creation.
#include <windows.h>

#include "graphics/device_creation_notice.h"
#include "graphics/method_hooks.h"
#include "graphics/opengl/gl_backend.h"
#include "graphics/opengl/gl_handlers.h"

namespace {

struct WglGetProcAddressArgs {
  const char* name;
};

struct WglDeleteContextArgs {
  HGLRC context;
};

struct WglShareListsArgs {
  HGLRC owner;
  HGLRC joining;
};

struct WglCreateContextAttribsArgs {
  HDC deviceContext;
  HGLRC shareWith;
  const int* attributes;
};

}  // namespace

void __stdcall WglGetProcAddressHandler(HookRecord* record, RegisterContext* context) {
  RunGlHandler(record, context, [&](GlBackend& gl, auto callOriginal) {
    auto& args = ArgumentsOf<WglGetProcAddressArgs>(context);
    void* function = reinterpret_cast<void*>(callOriginal());
    // A function was found, so the runtime has read the name before us.
    if (function != nullptr) gl.HookExtension(args.name, function);
  });
}

void __stdcall WglDeleteContextHandler(HookRecord* record, RegisterContext* context) {
  RunGlHandler(record, context, [&](GlBackend& gl, auto callOriginal) {
    const HGLRC deleted = ArgumentsOf<WglDeleteContextArgs>(context).context;
    if (callOriginal() != FALSE) gl.FontTextures().ShareGroupGone(gl.Contexts().Deleted(deleted));
  });
}

void __stdcall WglShareListsHandler(HookRecord* record, RegisterContext* context) {
  RunGlHandler(record, context, [&](GlBackend& gl, auto callOriginal) {
    const auto args = ArgumentsOf<WglShareListsArgs>(context);
    if (callOriginal() != FALSE) gl.FontTextures().ShareGroupGone(gl.Contexts().SharesWith(args.joining, args.owner));
  });
}

void __stdcall WglCreateContextHandler(HookRecord* record, RegisterContext* context) {
  RunGlHandler(record, context, [&](GlBackend& gl, auto callOriginal) {
    callOriginal();
    gl.Services().deviceCreation.DeviceCreated();
  });
}

void __stdcall WglCreateContextAttribsARBHandler(HookRecord* record, RegisterContext* context) {
  RunGlHandler(record, context, [&](GlBackend& gl, auto callOriginal) {
    const auto args = ArgumentsOf<WglCreateContextAttribsArgs>(context);
    const HGLRC created = reinterpret_cast<HGLRC>(callOriginal());
    if (created != nullptr && args.shareWith != nullptr) {
      gl.FontTextures().ShareGroupGone(gl.Contexts().SharesWith(created, args.shareWith));
    }
  });
}
