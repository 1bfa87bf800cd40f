#include "graphics/texture_identity.h"

#include <algorithm>
#include <new>

#include "base/readable_memory.h"
#include "glyphs/font_texture_keys.h"
#include "graphics/module_work.h"
#include "graphics/texture_dump.h"
#include "textures/replacement_files.h"

std::optional<uint32_t> TextureIdentity::Key(const void* data, uint32_t size, uint32_t pitch,
                                             TextureReadMode mode) const noexcept {
  return ComputeTextureKey(hasher_, data, size, pitch, mode);
}

GlyphFont* TextureIdentity::FontOf(uint32_t key) const noexcept { return fontKeys_.Find(key); }

bool TextureIdentity::Dumping() const noexcept { return dump_ != nullptr && dump_->Active(); }

void TextureIdentity::Dump(uint32_t key, const TextureObjectId& object, const TextureLevelFormat& level,
                           const void* data) const noexcept {
  if (!Dumping() || InModuleWork() || FontOf(key) != nullptr) return;
  dump_->Offer(key, object, level, data);
}

bool TextureIdentity::ApplyReplacement(uint32_t key, void* data, uint32_t size, size_t pathCapacity) const noexcept {
  return replacements_.Apply(key, data, size, pathCapacity);
}

bool TextureIdentity::HasReplacement(uint32_t key, size_t pathCapacity) const noexcept {
  return replacements_.Has(key, pathCapacity);
}

std::vector<uint8_t> TextureIdentity::ReplacedCopy(uint32_t key, const void* data, uint32_t size, size_t extent,
                                                   size_t pathCapacity) const noexcept {
  if (data == nullptr || size == 0 || !HasReplacement(key, pathCapacity)) return {};
  try {
    std::vector<uint8_t> copy(std::max<size_t>(size, extent));
    CopyReadableBytes(copy.data(), data, copy.size());
    if (!ApplyReplacement(key, copy.data(), size, pathCapacity)) return {};
    return copy;
  } catch (const std::bad_alloc&) {
    return {};
  }
}
