// Following the game's texture data: creation with initial data, whole updates, and maps. A map of
// subresource 0 of a 2D texture leaves a record on the texture; the unmap of subresource 0 that
// ends it (and only that one) keys the data while it is still mapped. Marks follow copies.
#include <atomic>
#include <optional>
#include <vector>

#include "base/memory_region.h"
#include "glyphs/glyph_font.h"
#include "graphics/d3d11/atlas11.h"
#include "graphics/d3d11/d3d11_handlers.h"
#include "graphics/method_hooks.h"
#include "graphics/module_work.h"
#include "graphics/private_data.h"
#include "graphics/texture_identity.h"
#include "hooking/run_handler.h"
#include "textures/texture_data_size.h"

namespace {

// The map record: where subresource 0 is mapped, until the unmap that ends the map takes it.
constexpr PrivateDataTag<D3D11_MAPPED_SUBRESOURCE> kMappedSubresourceTag{
    {0xDB5752F1, 0xF887, 0x48E5, {0xBD, 0x91, 0x26, 0xE6, 0x86, 0x21, 0x1D, 0x39}}};

// Every object the module has ever put a font tag on (append only; an address may stay after its
// object is gone, and then only costs a private-data read). When it is full, every object's tag
// is read, as if all were listed.
constexpr uint32_t kMaxTaggedObjects = 64;
std::atomic<ID3D11DeviceChild*> g_taggedObjects[kMaxTaggedObjects];
std::atomic<uint32_t> g_taggedCount{0};

bool EverTagged(const ID3D11DeviceChild* object) {
  const uint32_t count = g_taggedCount.load(std::memory_order_acquire);
  if (count > kMaxTaggedObjects) return true;
  for (uint32_t i = 0; i < count; ++i) {
    if (g_taggedObjects[i].load(std::memory_order_acquire) == object) return true;
  }
  return false;
}

void NoteTagged(ID3D11DeviceChild* object) {
  if (EverTagged(object)) return;
  const uint32_t index = g_taggedCount.fetch_add(1, std::memory_order_acq_rel);
  if (index < kMaxTaggedObjects) g_taggedObjects[index].store(object, std::memory_order_release);
}

struct CreateTexture2DArgs {
  ID3D11Device* device;
  const D3D11_TEXTURE2D_DESC* desc;
  const D3D11_SUBRESOURCE_DATA* initialData;
  ID3D11Texture2D** texture;
};

struct MapArgs {
  ID3D11DeviceContext* context;
  ID3D11Resource* resource;
  UINT subresource;
  D3D11_MAP mapType;
  UINT mapFlags;
  D3D11_MAPPED_SUBRESOURCE* mapped;
};

struct UnmapArgs {
  ID3D11DeviceContext* context;
  ID3D11Resource* resource;
  UINT subresource;
};

struct UpdateSubresourceArgs {
  ID3D11DeviceContext* context;
  ID3D11Resource* destination;
  UINT destinationSubresource;
  const D3D11_BOX* destinationBox;
  const void* sourceData;
  UINT sourceRowPitch;
  UINT sourceDepthPitch;
};

struct CopyResourceArgs {
  ID3D11DeviceContext* context;
  ID3D11Resource* destination;
  ID3D11Resource* source;
};

struct CopySubresourceRegionArgs {
  ID3D11DeviceContext* context;
  ID3D11Resource* destination;
  UINT destinationSubresource;
  UINT x, y, z;
  ID3D11Resource* source;
  UINT sourceSubresource;
  const D3D11_BOX* sourceBox;
};

// The resource as a 2D texture; null for buffers and textures of other dimensions, whose
// descriptions have other layouts.
ID3D11Texture2D* Texture2DOf(ID3D11Resource* resource) {
  if (resource == nullptr) return nullptr;
  D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
  resource->GetType(&dimension);
  return dimension == D3D11_RESOURCE_DIMENSION_TEXTURE2D ? static_cast<ID3D11Texture2D*>(resource) : nullptr;
}

// The record the ending map left, taken off the texture: an unmap uses it once.
bool TakeMapRecord(ID3D11Texture2D* texture, D3D11_MAPPED_SUBRESOURCE* mapped) {
  if (!ReadTag(texture, kMappedSubresourceTag, mapped) || mapped->pData == nullptr) return false;
  WriteTag(texture, kMappedSubresourceTag, D3D11_MAPPED_SUBRESOURCE{});
  return true;
}

// The initial-data elements the runtime reads: one for each mip level of each array slice.
size_t SubresourceCount(const D3D11_TEXTURE2D_DESC& desc) {
  uint32_t mips = desc.MipLevels;
  if (mips == 0) {
    mips = 1;
    for (uint32_t size = desc.Width > desc.Height ? desc.Width : desc.Height; size > 1; size >>= 1) ++mips;
  }
  return size_t{mips} * desc.ArraySize;
}

// What the texture dump records of a level handed over with rows `pitch` apart.
TextureLevelFormat LevelFormat(const D3D11_TEXTURE2D_DESC& desc, uint32_t pitch, uint32_t size) {
  return TextureLevelFormat{TextureApi::kD3d11, static_cast<uint32_t>(desc.Format), 0, desc.Width, desc.Height, pitch,
                            size};
}

// The largest initial-data array the runtime accepts: a full mip chain of a full texture array.
constexpr size_t kMaxSubresources = size_t{D3D11_REQ_TEXTURE2D_ARRAY_AXIS_DIMENSION} * D3D11_REQ_MIP_LEVELS;

}  // namespace

void WriteFontTag11(ID3D11DeviceChild* object, GlyphFont* font) {
  if (object == nullptr) return;
  // Listed before the tag is written: a reader that finds the tag finds the object listed.
  if (font != nullptr) NoteTagged(object);
  WriteTag(object, kFontTextureTag, font);
}

GlyphFont* FontTagOf11(ID3D11DeviceChild* object) {
  GlyphFont* font = nullptr;
  if (object != nullptr && EverTagged(object)) ReadTag(object, kFontTextureTag, &font);
  return font;
}

void RecogniseTexture11(ID3D11Texture2D* texture, DXGI_FORMAT format, uint32_t key) {
  GlyphFont* font = FontOfTextureKey(key);
  if (font == nullptr) {
    if (FontTagOf11(texture) != nullptr) WriteFontTag11(texture, nullptr);
    return;
  }
  font->textureFormat.store(TextureFormatCode11(format));
  WriteFontTag11(texture, font);
  ID3D11Device* device = nullptr;
  texture->GetDevice(&device);
  if (device == nullptr) return;
  EnsureAtlas11(font, device);
  device->Release();
}

// Initial data is keyed and may be replaced before the runtime sees it; the new texture is then
// recognised. Only the first element (subresource 0) is looked at.
void __stdcall CreateTexture2DHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    auto& args = ArgumentsOf<CreateTexture2DArgs>(context);
    const D3D11_TEXTURE2D_DESC* desc = args.desc;
    const D3D11_SUBRESOURCE_DATA* initial = args.initialData;
    if (InModuleWork() || desc == nullptr || initial == nullptr || initial->pSysMem == nullptr) {
      callOriginal();
      return;
    }
    const uint32_t size = D3d11CreationDataSize(desc->Format, desc->Width, desc->Height);
    const std::optional<uint32_t> keyed =
        KeyTextureData(initial->pSysMem, size, initial->SysMemPitch, TextureReadMode::kCopied);
    const uint32_t key = keyed.value_or(0);
    // A replacement goes into a copy, and the runtime gets a copy of the element array pointing there.
    std::vector<uint8_t> replaced;
    std::vector<D3D11_SUBRESOURCE_DATA> elements;
    const size_t count = SubresourceCount(*desc);
    if (keyed && size != 0 && count != 0 && count <= kMaxSubresources) {
      DumpTextureLevel(key, LevelFormat(*desc, initial->SysMemPitch, size), initial->pSysMem);
      const uint32_t extent = D3d11DataExtent(desc->Format, desc->Width, desc->Height, initial->SysMemPitch);
      replaced = ReplacedTextureCopy(key, initial->pSysMem, size, extent, kReplacementPathCapacity);
    }
    if (!replaced.empty()) {
      elements.assign(initial, initial + count);
      elements[0].pSysMem = replaced.data();
      args.initialData = elements.data();
    }
    const DXGI_FORMAT format = desc->Format;
    const HRESULT result = static_cast<HRESULT>(callOriginal());
    ID3D11Texture2D* texture = SUCCEEDED(result) && args.texture != nullptr ? *args.texture : nullptr;
    // A new texture carries no tag, so only a font texture needs the recognition.
    if (texture != nullptr && FontOfTextureKey(key) != nullptr) RecogniseTexture11(texture, format, key);
  });
}

void __stdcall MapHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    auto& args = ArgumentsOf<MapArgs>(context);
    const HRESULT result = static_cast<HRESULT>(callOriginal());
    if (InModuleWork() || args.subresource != 0) return;  // only an unmap of subresource 0 keys
    ID3D11Texture2D* texture = Texture2DOf(args.resource);
    if (texture == nullptr) return;
    // A read-only map cannot change the data; keying it again would only undo a recognition
    // made from the data before it was replaced.
    const bool writable = SUCCEEDED(result) && args.mapped != nullptr && args.mapped->pData != nullptr &&
                          args.mapType != D3D11_MAP_READ;
    if (writable) {
      WriteTag(texture, kMappedSubresourceTag, *args.mapped);
      return;
    }
    D3D11_MAPPED_SUBRESOURCE stale{};
    TakeMapRecord(texture, &stale);  // nothing an unmap could misuse
  });
}

void __stdcall UnmapHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    auto& args = ArgumentsOf<UnmapArgs>(context);
    ID3D11Texture2D* texture = InModuleWork() || args.subresource != 0 ? nullptr : Texture2DOf(args.resource);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    D3D11_TEXTURE2D_DESC desc{};
    bool keyed = false;
    uint32_t key = 0;
    if (texture != nullptr && TakeMapRecord(texture, &mapped)) {
      // Read while the memory is still mapped.
      texture->GetDesc(&desc);
      const uint32_t size = D3d11UpdateDataSize(desc.Format, desc.Width, desc.Height);
      key = KeyTextureData(mapped.pData, size, mapped.RowPitch, TextureReadMode::kCopied).value_or(0);
      keyed = true;
    }
    callOriginal();
    if (keyed) RecogniseTexture11(texture, desc.Format, key);
  });
}

// A whole update of subresource 0 of a 2D texture is keyed, may be replaced (from a copy) and
// recognises the texture; an update of it with a box takes the tag off. Other subresources,
// buffers and textures of other dimensions pass untouched.
void __stdcall UpdateSubresourceHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    auto& args = ArgumentsOf<UpdateSubresourceArgs>(context);
    ID3D11Texture2D* texture =
        InModuleWork() || args.destinationSubresource != 0 ? nullptr : Texture2DOf(args.destination);
    if (texture == nullptr) {
      callOriginal();
      return;
    }
    D3D11_TEXTURE2D_DESC desc{};
    texture->GetDesc(&desc);
    uint32_t key = 0;
    std::vector<uint8_t> replaced;
    if (args.destinationBox == nullptr && args.sourceData != nullptr) {
      const uint32_t size = D3d11UpdateDataSize(desc.Format, desc.Width, desc.Height);
      if (size != 0 && ReadableBytesAt(args.sourceData, size) == size) {
        const std::optional<uint32_t> keyed =
            KeyTextureData(args.sourceData, size, args.sourceRowPitch, TextureReadMode::kCopied);
        key = keyed.value_or(0);
        if (keyed) {
          DumpTextureLevel(key, LevelFormat(desc, args.sourceRowPitch, size), args.sourceData);
          const uint32_t extent = D3d11DataExtent(desc.Format, desc.Width, desc.Height, args.sourceRowPitch);
          replaced = ReplacedTextureCopy(key, args.sourceData, size, extent, kReplacementPathCapacity);
          if (!replaced.empty()) args.sourceData = replaced.data();
        }
      }
    }
    callOriginal();
    RecogniseTexture11(texture, desc.Format, key);
  });
}

namespace {

// A copy from a tagged texture tags the destination; an untagged source leaves it as it was.
void CopyTag(ID3D11Resource* source, ID3D11Resource* destination) {
  GlyphFont* font = FontTagOf11(source);
  if (font != nullptr && destination != nullptr) WriteFontTag11(destination, font);
}

}  // namespace

void __stdcall CopyResourceHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    auto& args = ArgumentsOf<CopyResourceArgs>(context);
    callOriginal();
    if (!InModuleWork()) CopyTag(args.source, args.destination);
  });
}

void __stdcall CopySubresourceRegionHandler(HookRecord* record, RegisterContext* context) {
  RunHandler(record, context, [&](auto callOriginal) {
    auto& args = ArgumentsOf<CopySubresourceRegionArgs>(context);
    callOriginal();
    if (!InModuleWork()) CopyTag(args.source, args.destination);
  });
}
