// One translation unit for all global objects: C++ constructs them in the order written here,
// which is the order the rest of the module relies on.
#include "startup/globals.h"

FileIo g_spareFileIo;
FileIo g_startupFileIo;
QXCStringDict g_dictionary;
TextureHasher g_textureHasher;
FileIo g_graphicsFileIo;
FontTextureKeys g_fontTextureKeys;
HookRegistry g_hookRegistry;

char ModuleFolder[260];
