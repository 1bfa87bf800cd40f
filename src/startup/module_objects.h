// The module's long-lived objects. Start-up is the one place that creates them and hands them to
// the layers that use them; the layers never reach back here. They are constructed in the order
// below before DllMain sees the process attach, and never destroyed: a handler may run on a game
// thread until the very end of the process, and everything a handler reads lives that long.
#pragma once
#include <windows.h>

#include "gametext/game_text.h"
#include "gametext/live_dictionary.h"
#include "gametext/untranslated_capture.h"
#include "glyphs/font_texture_keys.h"
#include "glyphs/glyph_cache_lock.h"
#include "glyphs/glyph_font.h"
#include "graphics/d3d11/d3d11_backend.h"
#include "graphics/d3d9/d3d9_backend.h"
#include "graphics/device_creation_notice.h"
#include "graphics/graphics_services.h"
#include "graphics/opengl/gl_backend.h"
#include "graphics/texture_dump.h"
#include "graphics/texture_identity.h"
#include "hooking/hook_registry.h"
#include "text/file_io.h"
#include "text/string_dict.h"
#include "textures/replacement_files.h"
#include "textures/texture_hasher.h"

struct ModuleObjects {
  FileIo spareFileIo;     // nobody uses it
  FileIo startupFileIo;   // given an empty log name at start-up
  TextureHasher textureHasher;
  FileIo graphicsFileIo;  // given an empty log name before the graphics hooks
  FontTextureKeys fontTextureKeys;
  HookRegistry hookRegistry;
  FontList fonts;
  GlyphCacheLock glyphCacheLock;
  LiveDictionary liveDictionary;  // the dictionary in use, reloaded when its file changes
  UntranslatedCapture capture;
  TextureDump textureDump;
  ReplacementFiles replacementFiles;  // the "%08Xh.dds" files beside the module, listed
  DeviceCreationNotice deviceCreation;  // armed when the game's text functions are not all found
  // The folder of the module's own file, 8-bit, without a trailing backslash.
  char moduleFolder[MAX_PATH] = {};

  // What the hook handlers work for, made from the objects above: each handler reaches its owner
  // through its hook record.
  GameText gameText{liveDictionary, fonts, glyphCacheLock, capture};
  TextureIdentity textureIdentity{textureHasher, fontTextureKeys, replacementFiles, &textureDump};
  GraphicsServices graphics{hookRegistry, fonts, glyphCacheLock, textureIdentity, deviceCreation};
  D3d9Backend d3d9{graphics};
  D3d11Backend d3d11{graphics};
  GlBackend openGl{graphics};
};

ModuleObjects& Module();
