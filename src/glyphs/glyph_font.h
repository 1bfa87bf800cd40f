// The glyph font: one bitmap sheet with a cell for every two-byte code-page-936 character, and the
// least-recently-used cache that places the characters in use into a 2048 x 4096 atlas.
//
// Everything in a font's cache (cells, links, freeCells, pendingGlyphs) is guarded by
// GlyphCacheLock; the functions here take no lock themselves. Fonts and cells are never freed
// while the module runs: handlers may hold cell pointers past the lock.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct IDirect3DTexture9;
struct ID3D11Texture2D;
struct ID3D11ShaderResourceView;

// One atlas cell. Its place (x, y and the texture coordinates) is fixed for life; only the code it
// holds and its place in the least-recently-used list change.
struct GlyphCell {
  uint16_t code;
  uint16_t x;
  uint16_t y;
  float texLeft;
  float texTop;
  float texRight;
  float texBottom;
  GlyphCell* newer;  // toward lruHead; null at the head
  GlyphCell* older;  // toward lruTail; null at the tail
  // In pendingGlyphs now. A cell is queued at most once until a writer takes the list, so the list
  // never holds more entries than there are cells, even when nothing drains it.
  bool queued;
};

// A cell whose pixels still have to be written into the atlas textures. The list runs newest first
// and names a cell once; a writer writes whatever code the cell holds when it gets there.
struct PendingGlyph {
  GlyphCell* cell;
  PendingGlyph* next;
};

// The coordinates of a cell copied out under the lock, so that a reader never sees a place that
// another thread reassigned in between.
struct GlyphCoords {
  uint16_t x;
  uint16_t y;
  float texLeft;
  float texTop;
  float texRight;
  float texBottom;
};

constexpr uint32_t kAtlasWidth = 2048;
constexpr uint32_t kAtlasHeight = 4096;
constexpr size_t kAtlasBytes = size_t{kAtlasWidth} * kAtlasHeight * 4 + 4;
constexpr uint32_t kSheetRows = 126;
constexpr uint32_t kSheetColumns = 190;
constexpr uint32_t kSheetHeaderSize = 18;

struct GlyphFont {
  wchar_t path[260] = {};
  uint8_t* sheet = nullptr;  // the whole file, plus 4 zero bytes
  GlyphCell* cells[65536] = {};
  // Written by the graphics handlers at recognition and read on other threads without the lock.
  std::atomic<uint32_t> textureFormat{0};
  IDirect3DTexture9* atlas9Argb = nullptr;
  IDirect3DTexture9* atlas9L8 = nullptr;
  ID3D11Texture2D* atlas11Texture = nullptr;
  ID3D11ShaderResourceView* atlas11View = nullptr;
  std::map<uint32_t, uint32_t> glTextureNames;
  uint32_t atlasWidth = kAtlasWidth;
  uint32_t atlasHeight = kAtlasHeight;
  uint8_t* atlasPixels = nullptr;  // kAtlasBytes, zero-filled at load
  uint32_t freeCells = 0;          // cells never handed out; also the index of the next one
  GlyphCell* lruHead = nullptr;
  GlyphCell* lruTail = nullptr;
  // Drainers may peek at it outside the lock to skip an empty list; they detach it under the lock.
  std::atomic<PendingGlyph*> pendingGlyphs{nullptr};
  GlyphFont* next = nullptr;

  // Geometry, fixed at load.
  uint32_t sheetWidth = 0;
  uint32_t sheetHeight = 0;
  uint32_t sheetSize = 0;  // bytes of the file, without the 4 spare bytes
  uint32_t cellWidth = 0;
  uint32_t cellHeight = 0;
  uint32_t atlasColumns = 0;
  uint32_t atlasCells = 0;  // columns x rows; index 0 is never handed out
  // Every cell ever created, in creation order, so createdCells[i] sits at index atlasCells-1-i.
  // After a reset the cells are handed out again in this order instead of being freed.
  std::vector<GlyphCell*> createdCells;
};

// Newest first; the font the lookups use when they are given none is the head.
extern GlyphFont* FontList;

// Reads the font file (an 8-bit path), refuses files that do not hold a whole sheet of at least
// 190 x 126 pixels, and puts the new font at the head of FontList. Null on any failure.
GlyphFont* LoadGlyphFont(const char* path) noexcept;
// The same checks and font for a file already in memory (the bytes are copied); not put in FontList.
GlyphFont* CreateGlyphFontFromBytes(const uint8_t* data, size_t size) noexcept;
// For tests and tools only: the module never frees a font. Unlinks it from FontList if it is there.
void FreeGlyphFont(GlyphFont* font) noexcept;

// The code a lookup of `code` files the glyph under: printable ASCII moves to the private row of
// lead byte 0xAA, and lead and trail bytes below the sheet are raised to its first row and column.
uint16_t NormaliseGlyphCode(uint32_t code) noexcept;

// The caller holds GlyphCacheLock. A null font means the head of FontList. Returns the cell that now
// holds the code (a new or reassigned one is queued in pendingGlyphs), or null: no font, a lead or
// trail byte of 0xFF (outside the sheet), or an allocation failure.
GlyphCell* LookupGlyph(GlyphFont* font, uint32_t code) noexcept;

GlyphCoords CoordsOfCell(const GlyphCell& cell) noexcept;

// The caller holds GlyphCacheLock. Detaches the whole pending list (newest first) and clears its
// cells' queued marks; the caller writes the cells (outside the lock if it likes) and deletes the
// entries. Every writer of the atlas takes the list this way.
PendingGlyph* TakePendingGlyphs(GlyphFont* font) noexcept;

// Copies the glyph of the cell's current code from the sheet: cellWidth x cellHeight pixels, rows
// `pitch` bytes apart, 4 bytes per pixel as stored or 1 byte (the coverage) per pixel.
void WriteGlyphPixels(const GlyphFont* font, const GlyphCell* cell, uint8_t* destination, int32_t pitch,
                      uint32_t bytesPerPixel) noexcept;

// Empties the cache as after loading: zero CPU atlas, all cells free, no pending glyphs. Existing
// cells are kept (never freed) and handed out again at their own places. The caller holds the lock.
void ResetGlyphCache(GlyphFont* font) noexcept;

// Debug walk over a font's cache: the list is well linked, list and cells table agree, no two live
// cells share an atlas place, the live places are exactly the handed-out indices, pending entries
// name live cells. False with a reason when something is off.
bool CheckGlyphCacheInvariants(const GlyphFont& font, std::string* why);
