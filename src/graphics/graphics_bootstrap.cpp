#include "graphics/graphics_bootstrap.h"

#include <GL/gl.h>

#include <cstring>

#include "glyphs/glyph_cache_lock.h"
#include "hooking/run_handler.h"
#include "startup/globals.h"

char GraphicsModuleFolder[260];

namespace {

// The Direct3D creation entry points. Their own handlers arrive with the device-level work; until
// then each is detoured to PassThroughHandler, so every row is installed and proven now.
struct EntryPointRow {
  const wchar_t* library;
  const char* entryPoint;
  uint32_t argCount;  // stdcall: every parameter, removed by the callee
  HookHandler handler;
};

const EntryPointRow kEntryPoints[] = {
    {L"d3d9.dll", "Direct3DCreate9", 1, PassThroughHandler},
    {L"d3d9.dll", "Direct3DCreate9Ex", 2, PassThroughHandler},
    {L"d3d10.dll", "D3D10CreateDeviceAndSwapChain", 8, PassThroughHandler},
    {L"d3d10_1.dll", "D3D10CreateDeviceAndSwapChain1", 9, PassThroughHandler},
    {L"d3d11.dll", "D3D11CreateDevice", 10, PassThroughHandler},
    {L"d3d11.dll", "D3D11CreateDeviceAndSwapChain", 12, PassThroughHandler},
};

// The module imports these from OPENGL32.dll, so the import table holds their addresses.
struct OpenGlRow {
  void* function;
  uint32_t argCount;
  HookHandler handler;
};

void RecordGraphicsFolder(HINSTANCE module) {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  char* cut = length > 0 && length < MAX_PATH ? std::strrchr(path, '\\') : nullptr;
  if (cut != nullptr) *cut = '\0';
  std::memcpy(GraphicsModuleFolder, path, sizeof GraphicsModuleFolder);
  GraphicsModuleFolder[sizeof GraphicsModuleFolder - 1] = '\0';
}

}  // namespace

void RunGraphicsBootstrap(HINSTANCE module) {
  // 1.-3. Folder, lock (before any hook can fire on another thread), log name.
  RecordGraphicsFolder(module);
  CreateGlyphCacheLock();
  g_graphicsFileIo.SetLogFileName("");

  // 4.-6. Each library is loaded once before its rows; a row whose library or entry point is
  // missing is skipped and the others go on.
  const wchar_t* loaded = nullptr;
  for (const EntryPointRow& row : kEntryPoints) {
    if (loaded == nullptr || std::wcscmp(loaded, row.library) != 0) {
      LoadLibraryW(row.library);
      loaded = row.library;
    }
    HMODULE library = GetModuleHandleW(row.library);
    if (library == nullptr) continue;
    FARPROC entry = GetProcAddress(library, row.entryPoint);
    if (entry == nullptr) continue;
    HookTarget(reinterpret_cast<void*>(entry), row.handler, row.argCount);
  }

  // 7. OpenGL, in table order.
  const OpenGlRow openGl[] = {
      {reinterpret_cast<void*>(&glTexImage2D), 9, PassThroughHandler},
      {reinterpret_cast<void*>(&glTexSubImage2D), 9, PassThroughHandler},
      {reinterpret_cast<void*>(&glBindTexture), 2, PassThroughHandler},
      {reinterpret_cast<void*>(&wglGetProcAddress), 1, PassThroughHandler},
  };
  for (const OpenGlRow& row : openGl) HookTarget(row.function, row.handler, row.argCount);
}
