#include "graphics/graphics_bootstrap.h"

#include <d3d10.h>
#include <d3d10_1.h>
#include <d3d11.h>
#include <d3d9.h>
#include <GL/gl.h>

#include "graphics/d3d11/d3d11_handlers.h"
#include "graphics/d3d9/d3d9_handlers.h"
#include "graphics/opengl/direct3d_on_opengl.h"
#include "graphics/opengl/gl_calls.h"
#include "graphics/opengl/gl_handlers.h"
#include "hooking/hook_table.h"
#include "hooking/stack_arguments.h"

namespace {

GraphicsContext g_graphics{};

// The Direct3D creation entry points. Direct3D 10 and 10.1 are detoured but only passed through;
// those whose device-level work has not arrived yet are passed through too.
struct EntryPointRow {
  const wchar_t* library;
  const char* entryPoint;
  uint32_t argCount;  // stdcall: every parameter, removed by the callee (from the runtime's header)
  HookHandler handler;
};

const EntryPointRow kEntryPoints[] = {
    {L"d3d9.dll", "Direct3DCreate9", kStackArgumentsOf<decltype(Direct3DCreate9)>, Direct3DCreate9Handler},
    {L"d3d9.dll", "Direct3DCreate9Ex", kStackArgumentsOf<decltype(Direct3DCreate9Ex)>, Direct3DCreate9ExHandler},
    {L"d3d10.dll", "D3D10CreateDeviceAndSwapChain", kStackArgumentsOf<decltype(D3D10CreateDeviceAndSwapChain)>,
     PassThroughHandler},
    {L"d3d10_1.dll", "D3D10CreateDeviceAndSwapChain1", kStackArgumentsOf<decltype(D3D10CreateDeviceAndSwapChain1)>,
     PassThroughHandler},
    {L"d3d11.dll", "D3D11CreateDevice", kStackArgumentsOf<decltype(D3D11CreateDevice)>, D3D11CreateDeviceHandler},
    {L"d3d11.dll", "D3D11CreateDeviceAndSwapChain", kStackArgumentsOf<decltype(D3D11CreateDeviceAndSwapChain)>,
     D3D11CreateDeviceAndSwapChainHandler},
};

// OPENGL32.dll's own functions, looked up by name: the module imports the library (so it is loaded
// whenever the module is), but `&glTexImage2D` in a table built at compile time would be the
// module's own import thunk, which the game never calls. Beside the uploads, binds and extension
// lookups, the deletions of textures and contexts and the joining of share groups tell the OpenGL
// side which texture names are still what it recorded.
const OpenGlHookRow kOpenGl[] = {
    {"glTexImage2D", kStackArgumentsOf<decltype(glTexImage2D)>, TexImage2DHandler},
    {"glTexSubImage2D", kStackArgumentsOf<decltype(glTexSubImage2D)>, TexSubImage2DHandler},
    {"glBindTexture", kStackArgumentsOf<decltype(glBindTexture)>, BindTextureHandler},
    {"wglGetProcAddress", kStackArgumentsOf<decltype(wglGetProcAddress)>, WglGetProcAddressHandler},
    {"glDeleteTextures", kStackArgumentsOf<decltype(glDeleteTextures)>, DeleteTexturesHandler},
    {"wglDeleteContext", kStackArgumentsOf<decltype(wglDeleteContext)>, WglDeleteContextHandler},
    {"wglShareLists", kStackArgumentsOf<decltype(wglShareLists)>, WglShareListsHandler},
};

}  // namespace

const GraphicsContext& Graphics() { return g_graphics; }

void RunGraphicsBootstrap(const GraphicsContext& context) {
  // Set before the first hook can fire on a game thread.
  g_graphics = context;
  HookRegistry& hooks = *context.hooks;

  // Each library is loaded once, before its first row, and looked up again by name for every row:
  // a library that failed to load simply yields no handle.
  const wchar_t* loaded = nullptr;
  InstallHookRows(hooks, kEntryPoints, [&loaded](const EntryPointRow& row) -> void* {
    if (loaded == nullptr || lstrcmpW(loaded, row.library) != 0) {
      LoadLibraryW(row.library);
      loaded = row.library;
    }
    HMODULE library = GetModuleHandleW(row.library);
    return library != nullptr ? reinterpret_cast<void*>(GetProcAddress(library, row.entryPoint)) : nullptr;
  });

  NoteDirect3dOnOpenGl();
  InstallHookRows(hooks, kOpenGl, [](const OpenGlHookRow& row) { return OpenGlFunction(row.name); });
}
