// Handlers in front of the game's three text functions: string fetch, glyph width and glyph
// texture coordinates. InstallGameTextHooks finds the functions by signature and detours them.
#pragma once
#include <windows.h>

#include "hooking/hook_record.h"

class LiveDictionary;
class UntranslatedCapture;
class FontList;
class GlyphCacheLock;
class HookRegistry;

// What the handlers read. Every object outlives the hooks (it lives until the process ends).
struct GameTextContext {
  const LiveDictionary* dictionary;  // the one in use now, reloaded when its file changes
  FontList* fonts;                   // lookups use the first font
  GlyphCacheLock* glyphLock;
  UntranslatedCapture* capture;      // strings without a translation, when the translator asked
};

// Keeps the context for the handlers, then finds each of the three functions in the game module of
// `process` and detours it. A function whose signature is not found (or whose install fails) keeps
// running unhooked; the others are still tried.
void InstallGameTextHooks(const GameTextContext& context, HookRegistry& registry, HANDLE process);

void __stdcall GameStringHandler(HookRecord* record, RegisterContext* context);
void __stdcall GlyphWidthHandler(HookRecord* record, RegisterContext* context);
void __stdcall GlyphTexCoordHandler(HookRecord* record, RegisterContext* context);
