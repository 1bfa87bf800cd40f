// The start-up pass: each step brings one layer up, in a fixed order, and hands it the objects it
// needs. A failed step leaves its own feature off and the others working; nothing is reported.
#include <windows.h>

#include <cstdio>

#include "gametext/game_text_handlers.h"
#include "graphics/graphics_bootstrap.h"
#include "startup/startup.h"

namespace {

// The game's own font textures, recognised by their texture keys.
constexpr uint32_t kFontTextureKeys[] = {0xD066DF1D, 0x71EA04FB};

void RegisterFontTextureKeys(ModuleObjects& objects) {
  GlyphFont* font = objects.fonts.First();
  if (font == nullptr) return;
  for (uint32_t key : kFontTextureKeys) objects.fontTextureKeys.Insert(key, font);  // a present key keeps its font
}

GraphicsContext GraphicsContextOf(ModuleObjects& objects) {
  GraphicsContext context{&objects.hookRegistry, &objects.fonts, &objects.glyphCacheLock,
                          &objects.fontTextureKeys, &objects.textureHasher, {}, nullptr};
  lstrcpynA(context.moduleFolder, objects.moduleFolder, MAX_PATH);
  // A modder's texture dump, when the folder for it exists.
  char dumpFolder[MAX_PATH + 16];
  std::snprintf(dumpFolder, sizeof dumpFolder, "%s\\QX_Dump", objects.moduleFolder);
  if (objects.textureDump.Start(dumpFolder) || objects.textureDump.Active()) context.textureDump = &objects.textureDump;
  return context;
}

}  // namespace

void RunStartup(HINSTANCE /*module*/, ModuleObjects& objects) {
  char path[1024];

  // The file helpers get an empty (not absent) log name: no log is ever written.
  objects.startupFileIo.SetLogFileName("");
  objects.graphicsFileIo.SetLogFileName("");

  // The dictionary. A missing or bad file leaves it empty; the game then keeps its own text.
  std::snprintf(path, sizeof path, "%s\\QX_Dat.d12", objects.moduleFolder);
  objects.liveDictionary.Load(path);

  // The glyph font; without it no Chinese glyph is drawn, and everything else still works.
  std::snprintf(path, sizeof path, "%s\\QX_Dat.d02", objects.moduleFolder);
  objects.fonts.Add(LoadGlyphFont(path));

  // The font texture keys, registered before the graphics hooks exist: their handlers read the
  // map without a lock, so it must be complete before the first of them can run.
  RegisterFontTextureKeys(objects);

  // Graphics: the runtimes' entry points.
  RunGraphicsBootstrap(GraphicsContextOf(objects));

  // Every character the translations use, cached and queued for the atlas before the game draws.
  {
    const LiveDictionary::Reader dictionary(objects.liveDictionary);
    if (dictionary.Dictionary() != nullptr) {
      PreloadDictionaryGlyphs(*dictionary.Dictionary(), objects.fonts, objects.glyphCacheLock);
    }
  }

  // A translator's aids: the dictionary is reloaded when its file changes, and untranslated
  // strings are captured when the capture file exists.
  objects.liveDictionary.Watch();
  std::snprintf(path, sizeof path, "%s\\QX_Untranslated.txt", objects.moduleFolder);
  objects.capture.Start(path);

  // The game's own text functions, last: from here on the system is live.
  InstallGameTextHooks(GameTextContext{&objects.liveDictionary, &objects.fonts, &objects.glyphCacheLock,
                                       objects.capture.Active() ? &objects.capture : nullptr},
                       objects.hookRegistry, GetCurrentProcess());
}
