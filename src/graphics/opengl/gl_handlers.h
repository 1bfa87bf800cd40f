// The OpenGL handlers (see gl_backend.h for what each does): each works for the GlBackend its hook
// record names.
#pragma once
#include "hooking/hook_record.h"

// The upload handlers key client-memory data, may hand the driver a replacement copy, and then
// report level-0 GL_TEXTURE_2D uploads to the font textures.
void __stdcall TexImage2DHandler(HookRecord* record, RegisterContext* context);
void __stdcall TexSubImage2DHandler(HookRecord* record, RegisterContext* context);
void __stdcall CompressedTexImage2DHandler(HookRecord* record, RegisterContext* context);
void __stdcall CompressedTexSubImage2DARBHandler(HookRecord* record, RegisterContext* context);
// The bind handler binds the game's texture first and then sends owed atlas rows; the delete
// handler removes deleted names from the font records.
void __stdcall BindTextureHandler(HookRecord* record, RegisterContext* context);
void __stdcall DeleteTexturesHandler(HookRecord* record, RegisterContext* context);

// The share and delete handlers change share groups only after the game's call succeeds.
void __stdcall WglGetProcAddressHandler(HookRecord* record, RegisterContext* context);
void __stdcall WglDeleteContextHandler(HookRecord* record, RegisterContext* context);
void __stdcall WglShareListsHandler(HookRecord* record, RegisterContext* context);
void __stdcall WglCreateContextHandler(HookRecord* record, RegisterContext* context);
void __stdcall WglCreateContextAttribsARBHandler(HookRecord* record, RegisterContext* context);
