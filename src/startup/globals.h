// The module's process-wide objects. They are constructed, in the order of globals.cpp, before
// DllMain sees the process attach, and destroyed in reverse order after detach. Hook records and
// fonts that the maps point to are never freed: detoured code may still jump into them.
#pragma once
#include "glyphs/font_texture_keys.h"
#include "hooking/hook_record.h"
#include "text/file_io.h"
#include "text/string_dict.h"
#include "textures/texture_hasher.h"

extern FileIo g_spareFileIo;     // constructed like the others; nobody uses it
extern FileIo g_startupFileIo;   // named by RunStartup
extern QXCStringDict g_dictionary;
extern TextureHasher g_textureHasher;
extern FileIo g_graphicsFileIo;  // named by the graphics bootstrap
extern FontTextureKeys g_fontTextureKeys;

// The folder of the module's own file, 8-bit, without a trailing backslash.
extern char ModuleFolder[260];
