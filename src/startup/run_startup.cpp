// The start-up pass: each step brings one layer up, in a fixed order, and hands it the objects it
// needs. A failed step leaves its own feature off and the others working; nothing is reported.
#include <windows.h>

#include <cstdio>

#include "base/game_facts.h"
#include "graphics/graphics_bootstrap.h"
#include "startup/startup.h"

namespace {

// The game's own font textures, recognised by their texture keys.
void RegisterFontTextureKeys(ModuleObjects& objects) {
  GlyphFont* font = objects.fonts.First();
  if (font == nullptr) return;
  for (uint32_t key : game::kFontTextureKeys) objects.fontTextureKeys.Insert(key, font);  // a present key keeps its font
}

// Runs on the game's render thread, inside its device creation: the scan reads memory in place
// and the install holds the game's other threads only while it patches.
void InstallGameTextLater(void* objects) noexcept {
  ModuleObjects& module = *static_cast<ModuleObjects*>(objects);
  module.gameText.Install(module.hookRegistry, GetCurrentProcess());
}

}  // namespace

void RunStartup(HINSTANCE /*module*/, ModuleObjects& objects) {
  char path[1024];

  // The file helpers get an empty (not absent) log name: no log is ever written.
  objects.startupFileIo.SetLogFileName("");
  objects.graphicsFileIo.SetLogFileName("");

  // The dictionary. A missing or bad file leaves it empty; the game then keeps its own text.
  std::snprintf(path, sizeof path, "%s\\%s", objects.moduleFolder, game::kDictionaryFile);
  objects.liveDictionary.Load(path);

  // The glyph font; without it no Chinese glyph is drawn, and everything else still works.
  std::snprintf(path, sizeof path, "%s\\%s", objects.moduleFolder, game::kGlyphSheetFile);
  objects.fonts.Add(LoadGlyphFont(path));

  // The font texture keys, registered before the graphics hooks exist: their handlers read the
  // map without a lock, so it must be complete before the first of them can run.
  RegisterFontTextureKeys(objects);

  // A modder's texture dump, when the folder for it exists; then graphics: the runtimes' entry
  // points.
  std::snprintf(path, sizeof path, "%s\\%s", objects.moduleFolder, game::kDumpFolder);
  objects.textureDump.Start(path);
  objects.replacementFiles.Start(objects.moduleFolder);
  RunGraphicsBootstrap(objects.hookRegistry, objects.deviceCreation, objects.d3d9, objects.d3d11, objects.openGl);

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
  std::snprintf(path, sizeof path, "%s\\%s", objects.moduleFolder, game::kCaptureFile);
  objects.capture.Start(path);

  // The game's own text functions, last: from here on the system is live. A game whose own
  // start-up code decrypts its code (a packed executable) has them in place only later: what is
  // missing is looked for once more when it makes its first graphics device or context.
  if (!objects.gameText.Install(objects.hookRegistry, GetCurrentProcess())) {
    objects.deviceCreation.Arm(&InstallGameTextLater, &objects);
  }
}
