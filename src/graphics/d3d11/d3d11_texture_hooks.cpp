// Following the game's texture data: creation with initial data, whole updates, and maps. A map of
// subresource 0 of a 2D texture leaves a record on the texture; the unmap of subresource 0 that
// ends it (and only that one) keys the data while it is still mapped. Marks follow copies.
#include <optional>
#include <vector>

#include "base/memory_region.h"
#include "graphics/d3d11/d3d11_backend.h"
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

// Initial data is keyed and may be replaced before the runtime sees it; the new texture is then
// recognised. Only the first element (subresource 0) is looked at.
void __stdcall CreateTexture2DHandler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<D3d11Backend>(record, context, [&](D3d11Backend& d3d11, auto callOriginal) {
    const TextureIdentity& textures = d3d11.Services().textures;
    auto& args = ArgumentsOf<CreateTexture2DArgs>(context);
    const D3D11_TEXTURE2D_DESC* desc = args.desc;
    const D3D11_SUBRESOURCE_DATA* initial = args.initialData;
    if (InModuleWork() || desc == nullptr || initial == nullptr || initial->pSysMem == nullptr) {
      callOriginal();
      return;
    }
    const uint32_t size = D3d11CreationDataSize(desc->Format, desc->Width, desc->Height);
    const std::optional<uint32_t> keyed = textures.Key(initial->pSysMem, size, initial->SysMemPitch, TextureReadMode::kCopied);
    const uint32_t key = keyed.value_or(0);
    // A replacement goes into a copy, and the runtime gets a copy of the element array pointing there.
    std::vector<uint8_t> replaced;
    std::vector<D3D11_SUBRESOURCE_DATA> elements;
    const size_t count = SubresourceCount(*desc);
    const bool inspected = keyed && size != 0 && count != 0 && count <= kMaxSubresources;
    if (inspected) {
      const uint32_t extent = D3d11DataExtent(desc->Format, desc->Width, desc->Height, initial->SysMemPitch);
      replaced = textures.ReplacedCopy(key, initial->pSysMem, size, extent, kReplacementPathCapacity);
    }
    if (!replaced.empty()) {
      elements.assign(initial, initial + count);
      elements[0].pSysMem = replaced.data();
      args.initialData = elements.data();
    }
    const DXGI_FORMAT format = desc->Format;
    const HRESULT result = static_cast<HRESULT>(callOriginal());
    ID3D11Texture2D* texture = SUCCEEDED(result) && args.texture != nullptr ? *args.texture : nullptr;
    // Dumped once the texture exists, as a new object: the game's own data is still where it was.
    if (texture != nullptr && inspected) {
      textures.Dump(key, TextureObjectId{reinterpret_cast<uintptr_t>(texture), 0, 0, true},
                    LevelFormat(*desc, initial->SysMemPitch, size), initial->pSysMem);
    }
    // A new texture carries no tag, so only a font texture needs the recognition.
    if (texture != nullptr && textures.FontOf(key) != nullptr) d3d11.Recognise(texture, format, key);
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
  RunHandlerOf<D3d11Backend>(record, context, [&](D3d11Backend& d3d11, auto callOriginal) {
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
      key = d3d11.Services().textures.Key(mapped.pData, size, mapped.RowPitch, TextureReadMode::kCopied).value_or(0);
      keyed = true;
    }
    callOriginal();
    if (keyed) d3d11.Recognise(texture, desc.Format, key);
  });
}

// A whole update of subresource 0 of a 2D texture is keyed, may be replaced (from a copy) and
// recognises the texture; an update of it with a box takes the tag off. Other subresources,
// buffers and textures of other dimensions pass untouched.
void __stdcall UpdateSubresourceHandler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<D3d11Backend>(record, context, [&](D3d11Backend& d3d11, auto callOriginal) {
    const TextureIdentity& textures = d3d11.Services().textures;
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
            textures.Key(args.sourceData, size, args.sourceRowPitch, TextureReadMode::kCopied);
        key = keyed.value_or(0);
        if (keyed) {
          textures.Dump(key, TextureObjectId{reinterpret_cast<uintptr_t>(texture)},
                        LevelFormat(desc, args.sourceRowPitch, size), args.sourceData);
          const uint32_t extent = D3d11DataExtent(desc.Format, desc.Width, desc.Height, args.sourceRowPitch);
          replaced = textures.ReplacedCopy(key, args.sourceData, size, extent, kReplacementPathCapacity);
          if (!replaced.empty()) args.sourceData = replaced.data();
        }
      }
    }
    callOriginal();
    d3d11.Recognise(texture, desc.Format, key);
  });
}

namespace {

// A copy from a tagged texture tags the destination; an untagged source leaves it as it was.
void CopyTag(D3d11FontTags& tags, ID3D11Resource* source, ID3D11Resource* destination) {
  GlyphFont* font = tags.Of(source);
  if (font != nullptr && destination != nullptr) tags.Write(destination, font);
}

}  // namespace

void __stdcall CopyResourceHandler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<D3d11Backend>(record, context, [&](D3d11Backend& d3d11, auto callOriginal) {
    auto& args = ArgumentsOf<CopyResourceArgs>(context);
    callOriginal();
    if (!InModuleWork()) CopyTag(d3d11.Tags(), args.source, args.destination);
  });
}

void __stdcall CopySubresourceRegionHandler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<D3d11Backend>(record, context, [&](D3d11Backend& d3d11, auto callOriginal) {
    auto& args = ArgumentsOf<CopySubresourceRegionArgs>(context);
    callOriginal();
    if (!InModuleWork()) CopyTag(d3d11.Tags(), args.source, args.destination);
  });
}
