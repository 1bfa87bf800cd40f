#pragma once
#include <windows.h>

#include "startup/module_objects.h"

// The one start-up pass, run by DllMain on the loading thread under the loader lock.
void RunStartup(HINSTANCE module, ModuleObjects& objects);

// Every character of the dictionary's texts into the glyph cache of the first font, so their glyphs
// are cached and queued before the game draws text.
void PreloadDictionaryGlyphs(const QXCStringDict& dictionary, FontList& fonts, GlyphCacheLock& lock);
