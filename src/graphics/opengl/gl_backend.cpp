#include "graphics/opengl/gl_backend.h"

#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/wglext.h>

#include "graphics/opengl/gl_handlers.h"
#include "hooking/hook_table.h"
#include "hooking/stack_arguments.h"

namespace {

// A function hooked by name: OPENGL32.dll's exports, and the extension functions wglGetProcAddress
// hands out.
struct OpenGlHookRow {
  const char* name;
  uint32_t argCount;  // stdcall: every parameter, removed by the callee (from the function's declaration)
  HookHandler handler;
};

// OPENGL32.dll's own functions, looked up by name: the module imports the library (so it is loaded
// whenever the module is), but `&glTexImage2D` in a table built at compile time would be the
// module's own import thunk, which the game never calls. Beside the uploads, binds and extension
// lookups, the deletions of textures and contexts and the joining of share groups tell the OpenGL
// side which texture names are still what it recorded; a new context is a device creation.
const OpenGlHookRow kExports[] = {
    {"glTexImage2D", kStackArgumentsOf<decltype(glTexImage2D)>, TexImage2DHandler},
    {"glTexSubImage2D", kStackArgumentsOf<decltype(glTexSubImage2D)>, TexSubImage2DHandler},
    {"glBindTexture", kStackArgumentsOf<decltype(glBindTexture)>, BindTextureHandler},
    {"wglGetProcAddress", kStackArgumentsOf<decltype(wglGetProcAddress)>, WglGetProcAddressHandler},
    {"glDeleteTextures", kStackArgumentsOf<decltype(glDeleteTextures)>, DeleteTexturesHandler},
    {"wglDeleteContext", kStackArgumentsOf<decltype(wglDeleteContext)>, WglDeleteContextHandler},
    {"wglShareLists", kStackArgumentsOf<decltype(wglShareLists)>, WglShareListsHandler},
    {"wglCreateContext", kStackArgumentsOf<decltype(wglCreateContext)>, WglCreateContextHandler},
};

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

}  // namespace

void GlBackend::HookEntryPoints() noexcept {
  direct3d_.Note();
  InstallHookRows(services_.hooks, kExports, [](const OpenGlHookRow& row) { return OpenGlFunction(row.name); }, this);
}

void GlBackend::HookExtension(const char* name, void* function) noexcept {
  if (name == nullptr || function == nullptr) return;
  for (const OpenGlHookRow& row : kExtensions) {
    if (SameNameIgnoringCase(row.name, name)) {
      HookTarget(services_.hooks, function, row.handler, row.argCount, this);
      return;
    }
  }
}
