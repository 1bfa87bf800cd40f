// What the graphics handlers read: the objects start-up created, handed to the bootstrap. Every
// object lives until the process ends, so a handler may use them at any time.
#pragma once
#include <windows.h>

class FontList;
class FontTextureKeys;
class GlyphCacheLock;
class HookRegistry;
class TextureHasher;
class TextureDump;

struct GraphicsContext {
  HookRegistry* hooks;  // device, context and texture methods are hooked from inside handlers
  FontList* fonts;
  GlyphCacheLock* glyphLock;
  const FontTextureKeys* fontTextureKeys;
  const TextureHasher* textureHasher;
  char moduleFolder[MAX_PATH];  // replacement texture files are read from here
  TextureDump* textureDump;     // null unless the modder asked for a dump
};

// The context the bootstrap was given; all fields null before it ran.
const GraphicsContext& Graphics();
