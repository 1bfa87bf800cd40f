#include "graphics/texture_identity.h"

#include <algorithm>
#include <new>

#include "base/readable_memory.h"
#include "glyphs/font_texture_keys.h"
#include "graphics/graphics_context.h"
#include "graphics/module_work.h"
#include "graphics/texture_dump.h"

std::optional<uint32_t> KeyTextureData(const void* data, uint32_t size, uint32_t pitch, TextureReadMode mode) noexcept {
  const TextureHasher* hasher = Graphics().textureHasher;
  if (hasher == nullptr) return std::nullopt;
  return ComputeTextureKey(*hasher, data, size, pitch, mode);
}

GlyphFont* FontOfTextureKey(uint32_t key) noexcept {
  const FontTextureKeys* keys = Graphics().fontTextureKeys;
  return keys != nullptr ? keys->Find(key) : nullptr;
}

bool ApplyTextureReplacement(uint32_t key, void* data, uint32_t size, size_t pathCapacity) noexcept {
  const char* folder = Graphics().moduleFolder;
  if (folder[0] == '\0') return false;  // before the bootstrap: no folder to look in
  return ApplyReplacementFile(folder, key, data, size, pathCapacity);
}

void DumpTextureLevel(uint32_t key, const TextureLevelFormat& level, const void* data) noexcept {
  TextureDump* dump = Graphics().textureDump;
  if (dump == nullptr || InModuleWork() || FontOfTextureKey(key) != nullptr) return;
  dump->Offer(key, level, data);
}

bool HasTextureReplacement(uint32_t key, size_t pathCapacity) noexcept {
  const char* folder = Graphics().moduleFolder;
  return folder[0] != '\0' && HasReplacementFile(folder, key, pathCapacity);
}

std::vector<uint8_t> ReplacedTextureCopy(uint32_t key, const void* data, uint32_t size, size_t extent,
                                         size_t pathCapacity) noexcept {
  if (data == nullptr || size == 0 || !HasTextureReplacement(key, pathCapacity)) return {};
  try {
    std::vector<uint8_t> copy(std::max<size_t>(size, extent));
    CopyReadableBytes(copy.data(), data, copy.size());
    if (!ApplyTextureReplacement(key, copy.data(), size, pathCapacity)) return {};
    return copy;
  } catch (const std::bad_alloc&) {
    return {};
  }
}
