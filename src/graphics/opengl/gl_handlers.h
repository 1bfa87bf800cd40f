// OpenGL: the glyph atlas goes into the game's font textures, and textures are recognised and
// replaced as the game specifies their images.
//
// What is hooked, and from where:
//   bootstrap (the module's own imports of OPENGL32.dll): glTexImage2D, glTexSubImage2D,
//     glBindTexture, wglGetProcAddress, glDeleteTextures, wglDeleteContext, wglShareLists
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

#include "hooking/hook_record.h"

// A function hooked by name: OPENGL32.dll's exports, and the extension functions wglGetProcAddress
// hands out.
struct OpenGlHookRow {
  const char* name;
  uint32_t argCount;  // stdcall: every parameter, removed by the callee (from the function's declaration)
  HookHandler handler;
};

void __stdcall TexImage2DHandler(HookRecord* record, RegisterContext* context);
void __stdcall TexSubImage2DHandler(HookRecord* record, RegisterContext* context);
void __stdcall CompressedTexImage2DHandler(HookRecord* record, RegisterContext* context);
void __stdcall CompressedTexSubImage2DARBHandler(HookRecord* record, RegisterContext* context);
void __stdcall BindTextureHandler(HookRecord* record, RegisterContext* context);
void __stdcall DeleteTexturesHandler(HookRecord* record, RegisterContext* context);

void __stdcall WglGetProcAddressHandler(HookRecord* record, RegisterContext* context);
void __stdcall WglDeleteContextHandler(HookRecord* record, RegisterContext* context);
void __stdcall WglShareListsHandler(HookRecord* record, RegisterContext* context);
void __stdcall WglCreateContextAttribsARBHandler(HookRecord* record, RegisterContext* context);
