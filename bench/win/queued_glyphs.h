// New glyphs for the atlas timings: what the game's text hooks do when new characters show up.
#pragma once

struct GlyphFont;

// Looks up `count` codes the font's cache does not hold now (waiting for the glyph cache lock):
// each takes a cell and is queued for the atlases.
void QueueNewGlyphs(GlyphFont* font, int count);
