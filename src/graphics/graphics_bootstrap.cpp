#include "graphics/graphics_bootstrap.h"

#include "graphics/d3d11/d3d11_handlers.h"
#include "graphics/d3d9/d3d9_handlers.h"
#include "graphics/opengl/direct3d_on_opengl.h"
#include "graphics/opengl/gl_calls.h"
#include "graphics/opengl/gl_handlers.h"
#include "hooking/hook_table.h"

namespace {

GraphicsContext g_graphics{};

// The Direct3D creation entry points. Direct3D 10 and 10.1 are detoured but only passed through;
// those whose device-level work has not arrived yet are passed through too.
struct EntryPointRow {
  const wchar_t* library;
  const char* entryPoint;
  uint32_t argCount;  // stdcall: every parameter, removed by the callee
  HookHandler handler;
};

const EntryPointRow kEntryPoints[] = {
    {L"d3d9.dll", "Direct3DCreate9", 1, Direct3DCreate9Handler},
    {L"d3d9.dll", "Direct3DCreate9Ex", 2, Direct3DCreate9ExHandler},
    {L"d3d10.dll", "D3D10CreateDeviceAndSwapChain", 8, PassThroughHandler},
    {L"d3d10_1.dll", "D3D10CreateDeviceAndSwapChain1", 9, PassThroughHandler},
    {L"d3d11.dll", "D3D11CreateDevice", 10, D3D11CreateDeviceHandler},
    {L"d3d11.dll", "D3D11CreateDeviceAndSwapChain", 12, D3D11CreateDeviceAndSwapChainHandler},
};

// OPENGL32.dll's own functions, looked up by name: the module imports the library (so it is loaded
// whenever the module is), but `&glTexImage2D` in a table built at compile time would be the
// module's own import thunk, which the game never calls. Beside the uploads, binds and extension
// lookups, the deletions of textures and contexts and the joining of share groups tell the OpenGL
// side which texture names are still what it recorded.
const OpenGlHookRow kOpenGl[] = {
    {"glTexImage2D", 9, TexImage2DHandler},
    {"glTexSubImage2D", 9, TexSubImage2DHandler},
    {"glBindTexture", 2, BindTextureHandler},
    {"wglGetProcAddress", 1, WglGetProcAddressHandler},
    {"glDeleteTextures", 2, DeleteTexturesHandler},
    {"wglDeleteContext", 1, WglDeleteContextHandler},
    {"wglShareLists", 2, WglShareListsHandler},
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
