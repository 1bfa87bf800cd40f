#include "graphics/d3d9/d3d9_backend.h"

#include "graphics/d3d9/d3d9_handlers.h"
#include "graphics/entry_points.h"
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

void D3d9Backend::InspectUnlockedLevel(IDirect3DBaseTexture9* holder, D3DFORMAT format, UINT width, UINT height,
                                       const LockedLevel9& locked, bool isSurface) noexcept {
  const TextureIdentity& textures = services_.textures;
  const uint32_t size =
      D3d9DataSize(format, width, height, isSurface ? D3d9DataKind::kSurface : D3d9DataKind::kTextureLevel);
  const std::optional<uint32_t> key =
      textures.Key(locked.bits, size, static_cast<uint32_t>(locked.pitch), TextureReadMode::kCopied);
  if (!key) return;  // no scratch memory: neither recognised nor replaced

  WriteTag(holder, kFontTextureTag, static_cast<GlyphFont*>(nullptr));
  if (GlyphFont* font = textures.FontOf(*key)) {
    atlases_.NoteLayout(font, LayoutOfFormat(format));
    WriteTag(holder, kFontTextureTag, font);
    atlases_.CreateAtlasTexture(holder, font);
  }
  // The key was taken from the game's own data, so a replaced font texture is still recognised.
  textures.Dump(*key, TextureObjectId{reinterpret_cast<uintptr_t>(holder), 0, locked.level},
                TextureLevelFormat{TextureApi::kD3d9, static_cast<uint32_t>(format), 0, width, height,
                                   static_cast<uint32_t>(locked.pitch), size},
                locked.bits);
  textures.ApplyReplacement(*key, locked.bits, size, kReplacementPathCapacityD3d9);
}
