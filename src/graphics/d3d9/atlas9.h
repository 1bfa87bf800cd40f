// The Direct3D 9 atlas textures, kept here per font: one of A8R8G8B8 and one of L8, each created on
// the device of the first font texture recognised in its format. A plain device's atlas is a
// managed texture written band by band through LockRect; a device of the 9Ex runtime refuses the
// managed pool, so its atlas lives in the default pool and receives its bands from a small
// system-memory surface through UpdateSurface. Either way only the rows the CPU atlas changed since
// the texture last saw it are sent, and a new texture is owed every row.
#pragma once
#include <d3d9.h>

#include <cstdint>

struct GlyphFont;

enum class AtlasFormat9 { kArgb, kL8 };

// The format a font texture of this D3DFORMAT is followed by, as the font's textureFormat records it.
AtlasFormat9 AtlasFormatOf(const GlyphFont* font);

// Creates the font's atlas of its current format on the device of `texture`, unless it exists.
// Two threads racing here create one texture; the other is released.
void CreateAtlasTexture9(IDirect3DResource9* texture, GlyphFont* font);

// The atlas texture that stands in for the font's textures now (may be null). No reference added.
IDirect3DTexture9* AtlasTextureFor(GlyphFont* font);

// True for the module's own textures: they are never keyed, recognised or replaced.
bool IsModuleTexture9(const IDirect3DBaseTexture9* texture);

// Sends queued glyphs to every font's atlas textures. Skips (and leaves everything owed) when the
// glyph cache lock is busy.
void UploadAtlases9();
// What the latest upload sent, over all atlas textures: for benchmarks.
struct AtlasUploadStats9 {
  uint64_t bytes = 0;
  uint32_t calls = 0;  // band locks and UpdateSurface calls
};
AtlasUploadStats9 LastAtlasUpload9();

// The upload of devices of the 9Ex runtime (the same work; kept as its own name).
void UploadAtlas9Ex(IDirect3DDevice9* device);

// Before a new plain device exists: every atlas is released and every glyph cache starts afresh,
// so the new device's atlases are filled from nothing.
void ReleaseAtlasesAndResetCaches9();
