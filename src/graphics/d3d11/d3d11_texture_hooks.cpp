// Following the game's texture data: creation with initial data, whole updates, and maps. A map of
// subresource 0 of a 2D texture leaves a record on the texture; the unmap of subresource 0 that
// ends it (and only that one) keys the data while it is still mapped. Marks follow copies. Buffers
// and textures of other dimensions are told apart by their virtual tables and passed straight on.
#include <new>
#include <optional>
#include <vector>

#include "graphics/d3d11/d3d11_backend.h"
#include "graphics/d3d11/d3d11_handlers.h"
#include "graphics/d3d11/d3d11_method_slots.h"
#include "graphics/module_work.h"
#include "graphics/private_data.h"
#include "graphics/texture_identity.h"
#include "textures/texture_data_size.h"

namespace {

// The map record: where subresource 0 is mapped, until the unmap that ends the map takes it.
constexpr PrivateDataTag<D3D11_MAPPED_SUBRESOURCE> kMappedSubresourceTag{
    {0xDB5752F1, 0xF887, 0x48E5, {0xBD, 0x91, 0x26, 0xE6, 0x86, 0x21, 0x1D, 0x39}}};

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

// A level the game hands over whole: keyed (in copied mode: the game's memory may change or go)
// and, when the key has a replacement file, copied with the file's texels over it for the runtime
// to read instead. Where a replacement is looked for, the level is also the texture dump's.
class HandedOverLevel {
 public:
  HandedOverLevel(const TextureIdentity& textures, const D3D11_TEXTURE2D_DESC& desc, const void* data, uint32_t size,
                  uint32_t pitch, bool replaceable) noexcept
      : textures_(textures), format_(LevelFormat(desc, pitch, size)), data_(data) {
    const std::optional<uint32_t> keyed = textures.Key(data, size, pitch, TextureReadMode::kCopied);
    key_ = keyed.value_or(0);
    inspected_ = keyed && size != 0 && replaceable;
    if (!inspected_) return;
    const uint32_t extent = D3d11DataExtent(desc.Format, desc.Width, desc.Height, pitch);
    replaced_ = textures.ReplacedCopy(key_, data, size, extent, kReplacementPathCapacity);
  }

  uint32_t Key() const { return key_; }
  // The replacement's copy; null when the game's own data goes to the runtime.
  const void* Replaced() const { return replaced_.empty() ? nullptr : replaced_.data(); }

  // Offers the game's own texels to the texture dump, as the level of `texture`; while the game's
  // data is still where it was.
  void Dump(const TextureObjectId& texture) const noexcept {
    if (inspected_) textures_.Dump(key_, texture, format_, data_);
  }

 private:
  const TextureIdentity& textures_;
  const TextureLevelFormat format_;
  const void* const data_;
  uint32_t key_ = 0;
  bool inspected_ = false;
  std::vector<uint8_t> replaced_;
};

// The initial data the runtime is to read: the game's, or a copy of its element array whose first
// element points at the replacement's texels. Only the first element (subresource 0) is looked at.
class InitialData {
 public:
  InitialData(const TextureIdentity& textures, const D3D11_TEXTURE2D_DESC& desc,
              const D3D11_SUBRESOURCE_DATA* initial) noexcept
      : level_(textures, desc, initial->pSysMem, D3d11CreationDataSize(desc.Format, desc.Width, desc.Height),
               initial->SysMemPitch, SubresourceCount(desc) != 0 && SubresourceCount(desc) <= kMaxSubresources),
        data_(initial) {
    if (level_.Replaced() == nullptr) return;
    try {
      elements_.assign(initial, initial + SubresourceCount(desc));
      elements_[0].pSysMem = level_.Replaced();
      data_ = elements_.data();
    } catch (const std::bad_alloc&) {
      // The game's own texels, then.
    }
  }

  uint32_t Key() const { return level_.Key(); }
  const D3D11_SUBRESOURCE_DATA* Data() const { return data_; }
  const HandedOverLevel& Level() const { return level_; }

 private:
  HandedOverLevel level_;
  const D3D11_SUBRESOURCE_DATA* data_;
  std::vector<D3D11_SUBRESOURCE_DATA> elements_;
};

}  // namespace

// Initial data is keyed and may be replaced before the runtime sees it; the new texture is then
// recognised. Only the first element (subresource 0) is looked at.
HRESULT QX_TYPED_HANDLER CreateTexture2DHandler(HookRecord* record, ID3D11Device* device,
                                                const D3D11_TEXTURE2D_DESC* desc,
                                                const D3D11_SUBRESOURCE_DATA* initialData,
                                                ID3D11Texture2D** texture) {
  D3d11Backend* d3d11 = OwnerOf<D3d11Backend>(record);
  const auto create = Original<CreateTexture2DFn>(record);
  if (d3d11 == nullptr || InModuleWork()) return create(device, desc, initialData, texture);
  if (desc == nullptr || initialData == nullptr || initialData->pSysMem == nullptr) {
    const HRESULT result = create(device, desc, initialData, texture);
    if (SUCCEEDED(result) && texture != nullptr) d3d11->Kinds().NoteTexture2D(*texture);
    return result;
  }
  const TextureIdentity& textures = d3d11->Services().textures;
  const DXGI_FORMAT format = desc->Format;
  const InitialData initial(textures, *desc, initialData);
  const HRESULT result = create(device, desc, initial.Data(), texture);
  ID3D11Texture2D* created = SUCCEEDED(result) && texture != nullptr ? *texture : nullptr;
  if (created == nullptr) return result;
  d3d11->Kinds().NoteTexture2D(created);
  // Dumped once the texture exists, as a new object: the game's own data is still where it was.
  initial.Level().Dump(TextureObjectId{reinterpret_cast<uintptr_t>(created), 0, 0, true});
  // A new texture carries no tag, so only a font texture needs the recognition.
  if (textures.FontOf(initial.Key()) != nullptr) {
    d3d11->Recognise(created, format, initial.Key(), device, D3d11Backend::DataArrived::kAtCreation);
  }
  return result;
}

namespace {

// A map of subresource 0 of a 2D texture leaves its record for the unmap that ends it. A read-only
// map cannot change the data; keying it again would only undo a recognition made from the data
// before it was replaced.
__attribute__((noinline)) HRESULT MapTexture(HookRecord* record, ID3D11DeviceContext* context,
                                             ID3D11Texture2D* texture, D3D11_MAP mapType, UINT mapFlags,
                                             D3D11_MAPPED_SUBRESOURCE* mapped) {
  const HRESULT result = Original<MapFn>(record)(context, texture, 0, mapType, mapFlags, mapped);
  if (SUCCEEDED(result) && mapped != nullptr && mapped->pData != nullptr && mapType != D3D11_MAP_READ) {
    WriteTag(texture, kMappedSubresourceTag, *mapped);
    return result;
  }
  D3D11_MAPPED_SUBRESOURCE stale{};
  TakeMapRecord(texture, &stale);  // nothing an unmap could misuse
  return result;
}

// The unmap that ends a map of subresource 0 keys the data, read while it is still mapped.
__attribute__((noinline)) void UnmapTexture(D3d11Backend& d3d11, HookRecord* record, ID3D11DeviceContext* context,
                                            ID3D11Texture2D* texture) {
  D3D11_MAPPED_SUBRESOURCE mapped{};
  if (!TakeMapRecord(texture, &mapped)) {
    Original<UnmapFn>(record)(context, texture, 0);
    return;
  }
  D3D11_TEXTURE2D_DESC desc{};
  texture->GetDesc(&desc);
  const uint32_t size = D3d11UpdateDataSize(desc.Format, desc.Width, desc.Height);
  const uint32_t key =
      d3d11.Services().textures.Key(mapped.pData, size, mapped.RowPitch, TextureReadMode::kCopied).value_or(0);
  Original<UnmapFn>(record)(context, texture, 0);
  d3d11.Recognise(texture, desc.Format, key, d3d11.DeviceOfImmediate(context));
}

// An update of subresource 0: keyed, replaced (from a copy) and recognised when it is whole; the
// tag goes when it has a box.
__attribute__((noinline)) void UpdateTexture(D3d11Backend& d3d11, HookRecord* record, ID3D11DeviceContext* context,
                                             ID3D11Texture2D* texture, const D3D11_BOX* box, const void* source,
                                             UINT rowPitch, UINT depthPitch) {
  const auto update = Original<UpdateSubresourceFn>(record);
  D3D11_TEXTURE2D_DESC desc{};
  texture->GetDesc(&desc);
  if (box != nullptr || source == nullptr) {
    update(context, texture, 0, box, source, rowPitch, depthPitch);
    d3d11.Recognise(texture, desc.Format, 0);
    return;
  }
  // Source memory that cannot all be read is neither keyed nor replaced.
  const TextureIdentity& textures = d3d11.Services().textures;
  const uint32_t size = D3d11UpdateDataSize(desc.Format, desc.Width, desc.Height);
  if (size == 0 || !textures.Readable(source, size)) {
    update(context, texture, 0, box, source, rowPitch, depthPitch);
    d3d11.Recognise(texture, desc.Format, 0);
    return;
  }
  const HandedOverLevel level(textures, desc, source, size, rowPitch, true);
  level.Dump(TextureObjectId{reinterpret_cast<uintptr_t>(texture)});
  update(context, texture, 0, box, level.Replaced() != nullptr ? level.Replaced() : source, rowPitch, depthPitch);
  d3d11.Recognise(texture, desc.Format, level.Key(), d3d11.DeviceOfImmediate(context));
}

// Whether the module looks at this call's resource: subresource 0 of a 2D texture, in a call of
// the game's. Buffers (the bulk of these calls) are told by their virtual table, with no COM call.
bool IsGameTextureCall(D3d11Backend* d3d11, ID3D11Resource* resource, UINT subresource) {
  return subresource == 0 && d3d11 != nullptr && d3d11->Kinds().IsTexture2D(resource) && !InModuleWork();
}

}  // namespace

HRESULT QX_TYPED_HANDLER MapHandler(HookRecord* record, ID3D11DeviceContext* context, ID3D11Resource* resource,
                                    UINT subresource, D3D11_MAP mapType, UINT mapFlags,
                                    D3D11_MAPPED_SUBRESOURCE* mapped) {
  if (IsGameTextureCall(OwnerOf<D3d11Backend>(record), resource, subresource)) {
    return MapTexture(record, context, static_cast<ID3D11Texture2D*>(resource), mapType, mapFlags, mapped);
  }
  return Original<MapFn>(record)(context, resource, subresource, mapType, mapFlags, mapped);
}

void QX_TYPED_HANDLER UnmapHandler(HookRecord* record, ID3D11DeviceContext* context, ID3D11Resource* resource,
                                   UINT subresource) {
  D3d11Backend* d3d11 = OwnerOf<D3d11Backend>(record);
  if (IsGameTextureCall(d3d11, resource, subresource)) {
    UnmapTexture(*d3d11, record, context, static_cast<ID3D11Texture2D*>(resource));
    return;
  }
  return Original<UnmapFn>(record)(context, resource, subresource);
}

// Other subresources, buffers and textures of other dimensions pass untouched.
void QX_TYPED_HANDLER UpdateSubresourceHandler(HookRecord* record, ID3D11DeviceContext* context,
                                               ID3D11Resource* destination, UINT destinationSubresource,
                                               const D3D11_BOX* destinationBox, const void* sourceData,
                                               UINT sourceRowPitch, UINT sourceDepthPitch) {
  D3d11Backend* d3d11 = OwnerOf<D3d11Backend>(record);
  if (IsGameTextureCall(d3d11, destination, destinationSubresource)) {
    UpdateTexture(*d3d11, record, context, static_cast<ID3D11Texture2D*>(destination), destinationBox, sourceData,
                  sourceRowPitch, sourceDepthPitch);
    return;
  }
  return Original<UpdateSubresourceFn>(record)(context, destination, destinationSubresource, destinationBox,
                                               sourceData, sourceRowPitch, sourceDepthPitch);
}

// The tag follows the copy's contents; it is the module's own, so it may move before the runtime
// copies, and the call goes straight on.
void QX_TYPED_HANDLER CopyResourceHandler(HookRecord* record, ID3D11DeviceContext* context,
                                          ID3D11Resource* destination, ID3D11Resource* source) {
  D3d11Backend* d3d11 = OwnerOf<D3d11Backend>(record);
  if (d3d11 != nullptr && d3d11->Tags().MayHold(source) && !InModuleWork()) d3d11->CopyTag(source, destination);
  return Original<CopyResourceFn>(record)(context, destination, source);
}

void QX_TYPED_HANDLER CopySubresourceRegionHandler(HookRecord* record, ID3D11DeviceContext* context,
                                                   ID3D11Resource* destination, UINT destinationSubresource, UINT x,
                                                   UINT y, UINT z, ID3D11Resource* source, UINT sourceSubresource,
                                                   const D3D11_BOX* sourceBox) {
  D3d11Backend* d3d11 = OwnerOf<D3d11Backend>(record);
  if (d3d11 != nullptr && d3d11->Tags().MayHold(source) && !InModuleWork()) d3d11->CopyTag(source, destination);
  return Original<CopySubresourceRegionFn>(record)(context, destination, destinationSubresource, x, y, z, source,
                                                   sourceSubresource, sourceBox);
}
