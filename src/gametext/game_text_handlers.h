// Handlers in front of the game's three text functions: string fetch, glyph width and glyph
// texture coordinates. Installed by the start-up pass on the functions found by signature.
#pragma once
#include "hooking/hook_record.h"

constexpr uint32_t SubstituteStringId = 381208;  // a string long enough to give a translation room

void __stdcall GameStringHandler(HookRecord* record, RegisterContext* context);
void __stdcall GlyphWidthHandler(HookRecord* record, RegisterContext* context);
void __stdcall GlyphTexCoordHandler(HookRecord* record, RegisterContext* context);

// The glyph code of a UTF-16 unit in code page 936 (lead byte low, trail byte high), as the
// start-up pre-load computes it; 0 bytes where the conversion yields fewer.
uint16_t Cp936GlyphCode(wchar_t unit);
