// The Direct3D 11 atlas textures, kept here per device and font. A font gets an atlas texture,
// with its shader-resource view, on every device where one of its font textures is recognised or
// bound, in the format its latest recognised font texture asks for: four bytes per pixel
// (B8G8R8A8, the byte order the glyph sheet stores), or the coverage byte alone as R8 or A8. An
// atlas of another format made earlier on that device is kept, is no longer written, and catches
// up when its format is asked for again.
//
// Atlases are default-usage textures: after a binding the context's device's atlases receive
// only the rows the CPU atlas changed since each texture last saw it, through UpdateSubresource,
// so a few new glyphs cost a few rows and never the whole 32 MiB.
//
// An atlas keeps its device alive, as every device child does. When a Release of the device
// leaves exactly the references the atlases hold, the game has let go of the device: its atlases
// are released and the device can go.
#pragma once
#include <d3d11.h>

#include <cstdint>

struct GlyphFont;

// The textureFormat a font texture of this format records for its font: 61 for R8_UNORM, 50 for
// A8_UNORM, 21 for every other format (four bytes per atlas pixel).
uint32_t TextureFormatCode11(DXGI_FORMAT format);

// A held reference to one atlas: its texture and view stay alive while the object lives.
class AtlasRef11 {
 public:
  AtlasRef11() = default;
  ~AtlasRef11() { Reset(); }
  AtlasRef11(const AtlasRef11&) = delete;
  AtlasRef11& operator=(const AtlasRef11&) = delete;

  ID3D11Texture2D* Texture() const { return texture_; }
  ID3D11ShaderResourceView* View() const { return view_; }
  DXGI_FORMAT Format() const { return format_; }
  explicit operator bool() const { return texture_ != nullptr; }

  // Takes a reference to both (null: empty).
  void Hold(ID3D11Texture2D* texture, ID3D11ShaderResourceView* view, DXGI_FORMAT format);
  void Reset() {
    if (view_ != nullptr) view_->Release();
    if (texture_ != nullptr) texture_->Release();
    texture_ = nullptr;
    view_ = nullptr;
    format_ = DXGI_FORMAT_UNKNOWN;
  }

 private:
  ID3D11Texture2D* texture_ = nullptr;
  ID3D11ShaderResourceView* view_ = nullptr;
  DXGI_FORMAT format_ = DXGI_FORMAT_UNKNOWN;
};

// At the recognition of one of the font's textures on the device: the atlas of the font's current
// format exists there afterwards, unless it cannot be made (a creation that failed before is
// tried again here).
void EnsureAtlas11(GlyphFont* font, ID3D11Device* device);

// The atlas that stands in for the font's textures on the device, in the font's current format,
// made now if it is missing and its creation has not failed before. False when there is none, or
// while another thread is making it.
bool AcquireAtlas11(GlyphFont* font, ID3D11Device* device, AtlasRef11* atlas);

// After a pixel-shader binding on the context: queued glyphs reach the CPU atlases, and the
// atlases of the context's device receive the rows they have not seen. Nearly free when nothing
// is queued or owed; skipped (the rows stay owed) when the glyph cache lock is busy, and on
// deferred contexts, whose commands may never run.
void UploadAtlases11(ID3D11DeviceContext* context);

// After a Release of the device that left `remaining` references.
void DeviceReleased11(ID3D11Device* device, unsigned long remaining);
