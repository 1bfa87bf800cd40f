#include "graphics/d3d9/d3d9_backend.h"

#include "graphics/d3d9/d3d9_handlers.h"
#include "graphics/entry_points.h"
#include "graphics/module_work.h"
#include "graphics/private_data.h"
#include "graphics/texture_identity.h"
#include "hooking/stack_arguments.h"
#include "textures/texture_data_size.h"

namespace {

const EntryPointRow kEntryPoints[] = {
    {L"d3d9.dll", "Direct3DCreate9", kStackArgumentsOf<decltype(Direct3DCreate9)>, Direct3DCreate9Handler},
    {L"d3d9.dll", "Direct3DCreate9Ex", kStackArgumentsOf<decltype(Direct3DCreate9Ex)>, Direct3DCreate9ExHandler},
};

AtlasLayout LayoutOfFormat(D3DFORMAT format) {
  return format == D3DFMT_L8 ? AtlasLayout::kCoverage : AtlasLayout::kFourBytes;
}

}  // namespace

void D3d9Backend::HookEntryPoints() noexcept { HookEntryPointRows(services_.hooks, kEntryPoints, this); }

void D3d9Backend::WriteFontTag(IDirect3DBaseTexture9* texture, GlyphFont* font) noexcept {
  if (texture == nullptr) return;
  if (font != nullptr && !marks_.Contains(texture)) {
    // Marked before the tag is written: a bind that finds the tag finds the texture marked.
    marks_.MarkForLife(texture);
    if (texture->GetType() == D3DRTYPE_TEXTURE) {
      auto* levels = static_cast<IDirect3DTexture9*>(texture);
      ModuleWorkScope ownWork;
      for (DWORD level = 0; level < levels->GetLevelCount(); ++level) {
        IDirect3DSurface9* surface = nullptr;
        if (FAILED(levels->GetSurfaceLevel(level, &surface)) || surface == nullptr) continue;
        marks_.MarkForLife(surface);
        surface->Release();
      }
    }
  }
  WriteTag(texture, kFontTextureTag, font);
}

bool D3d9Backend::ReadFontTag(IDirect3DResource9* object, GlyphFont** font) const noexcept {
  return marks_.MayContain(object) && ReadTag(object, kFontTextureTag, font);
}

void D3d9Backend::InspectUnlockedLevel(IDirect3DBaseTexture9* holder, UINT level, bool isSurface, D3DFORMAT format,
                                       UINT width, UINT height, const LockedLevel9& locked) noexcept {
  const TextureIdentity& textures = services_.textures;
  const uint32_t size =
      D3d9DataSize(format, width, height, isSurface ? D3d9DataKind::kSurface : D3d9DataKind::kTextureLevel);
  // The bits are the runtime's mapping of this very lock, readable (and writable: a replacement
  // goes there) until the unlock runs: keyed where they lie, without a copy through the system.
  const std::optional<uint32_t> key =
      textures.Key(locked.bits, size, static_cast<uint32_t>(locked.pitch), TextureReadMode::kInPlace);
  if (!key) return;  // no scratch memory: neither recognised nor replaced

  if (GlyphFont* font = textures.FontOf(*key)) {
    atlases_.NoteLayout(font, LayoutOfFormat(format));
    WriteFontTag(holder, font);
    IDirect3DDevice9* device = nullptr;
    if (SUCCEEDED(holder->GetDevice(&device)) && device != nullptr) {
      atlases_.Ensure(device, font);
      device->Release();
    }
  } else if (marks_.MayContain(holder)) {
    // Only a texture that was ever tagged can hold a font to take off; others are left unwritten.
    WriteTag(holder, kFontTextureTag, static_cast<GlyphFont*>(nullptr));
  }
  // The key was taken from the game's own data, so a replaced font texture is still recognised.
  textures.Dump(*key, TextureObjectId{reinterpret_cast<uintptr_t>(holder), 0, level},
                TextureLevelFormat{TextureApi::kD3d9, static_cast<uint32_t>(format), 0, width, height,
                                   static_cast<uint32_t>(locked.pitch), size},
                locked.bits);
  textures.ApplyReplacement(*key, locked.bits, size, kReplacementPathCapacityD3d9);
}

IDirect3DBaseTexture9* D3d9Backend::Binding(IDirect3DDevice9* device, IDirect3DBaseTexture9* texture) noexcept {
  GlyphFont* font = nullptr;
  if (InModuleWork() || !ReadFontTag(texture, &font) || font == nullptr) return texture;
  return atlases_.AtlasFor(device, font);
}
