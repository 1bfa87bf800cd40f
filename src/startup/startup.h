#pragma once
#include <windows.h>

// The one start-up pass, run by DllMain on the loading thread under the loader lock.
void RunStartup(HINSTANCE module);

// Start-up step 6: every character of the dictionary's texts into the glyph cache.
void PreloadDictionaryGlyphs();
