// wglGetProcAddress hands out the extension functions the module follows; the context functions
// tell it which contexts share their textures and when a context's names are gone.
#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/wglext.h>

#include "graphics/graphics_context.h"
#include "graphics/method_hooks.h"
#include "graphics/opengl/direct3d_on_opengl.h"
#include "graphics/opengl/gl_atlas.h"
#include "graphics/opengl/gl_context.h"
#include "graphics/opengl/gl_handlers.h"
#include "hooking/stack_arguments.h"

namespace {

// The core and ARB image uploads behave alike and share one handler, so a driver that hands out
// one address for both names gets one detour.
const OpenGlHookRow kExtensions[] = {
    {"glCompressedTexImage2D", kStackArgumentsOf<PFNGLCOMPRESSEDTEXIMAGE2DPROC>, CompressedTexImage2DHandler},
    {"glCompressedTexImage2DARB", kStackArgumentsOf<PFNGLCOMPRESSEDTEXIMAGE2DARBPROC>, CompressedTexImage2DHandler},
    {"glCompressedTexSubImage2DARB", kStackArgumentsOf<PFNGLCOMPRESSEDTEXSUBIMAGE2DARBPROC>,
     CompressedTexSubImage2DARBHandler},
    {"wglCreateContextAttribsARB", kStackArgumentsOf<PFNWGLCREATECONTEXTATTRIBSARBPROC>,
     WglCreateContextAttribsARBHandler},
};

// Letter case is ignored for ASCII only: a locale-aware comparison would not match "I" and "i"
// under a Turkish locale. Reads the game's name no further than its terminator or one past ours.
bool SameNameIgnoringCase(const char* ours, const char* theirs) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (; *ours != '\0'; ++ours, ++theirs) {
    if (lower(*ours) != lower(*theirs)) return false;
  }
  return *theirs == '\0';
}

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
  RunGlHandler(record, context, [&](auto callOriginal) {
    auto& args = ArgumentsOf<WglGetProcAddressArgs>(context);
    void* function = reinterpret_cast<void*>(callOriginal());
    HookRegistry* hooks = Graphics().hooks;
    // A function was found, so the runtime has read the name before us.
    if (function == nullptr || hooks == nullptr || args.name == nullptr) return;
    for (const OpenGlHookRow& row : kExtensions) {
      if (SameNameIgnoringCase(row.name, args.name)) {
        HookTarget(*hooks, function, row.handler, row.argCount);
        return;
      }
    }
  });
}

void __stdcall WglDeleteContextHandler(HookRecord* record, RegisterContext* context) {
  RunGlHandler(record, context, [&](auto callOriginal) {
    const HGLRC deleted = ArgumentsOf<WglDeleteContextArgs>(context).context;
    if (callOriginal() != FALSE) GlShareGroupGone(GlContextDeleted(deleted));
  });
}

void __stdcall WglShareListsHandler(HookRecord* record, RegisterContext* context) {
  RunGlHandler(record, context, [&](auto callOriginal) {
    const auto args = ArgumentsOf<WglShareListsArgs>(context);
    if (callOriginal() != FALSE) GlShareGroupGone(GlContextSharesWith(args.joining, args.owner));
  });
}

void __stdcall WglCreateContextAttribsARBHandler(HookRecord* record, RegisterContext* context) {
  RunGlHandler(record, context, [&](auto callOriginal) {
    const auto args = ArgumentsOf<WglCreateContextAttribsArgs>(context);
    const HGLRC created = reinterpret_cast<HGLRC>(callOriginal());
    if (created != nullptr && args.shareWith != nullptr) GlShareGroupGone(GlContextSharesWith(created, args.shareWith));
  });
}
