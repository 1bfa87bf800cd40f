// Handlers in front of the game's three text functions: string fetch, glyph width and glyph
// texture coordinates. Each works for the GameText its hook record names (see game_text.h).
#pragma once
#include "hooking/hook_record.h"

void __stdcall GameStringHandler(HookRecord* record, RegisterContext* context);
void __stdcall GlyphWidthHandler(HookRecord* record, RegisterContext* context);
void __stdcall GlyphTexCoordHandler(HookRecord* record, RegisterContext* context);
