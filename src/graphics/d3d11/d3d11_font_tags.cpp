#include "graphics/d3d11/d3d11_font_tags.h"

#include "graphics/private_data.h"

void D3d11FontTags::Write(ID3D11DeviceChild* object, GlyphFont* font) noexcept {
  if (object == nullptr) return;
  // Listed before the tag is written: a reader that finds the tag finds the object listed.
  if (font != nullptr) tagged_.Add(object);
  WriteTag(object, kFontTextureTag, font);
}

GlyphFont* D3d11FontTags::Of(ID3D11DeviceChild* object) const noexcept {
  GlyphFont* font = nullptr;
  if (tagged_.MayContain(object)) ReadTag(object, kFontTextureTag, &font);
  return font;
}
