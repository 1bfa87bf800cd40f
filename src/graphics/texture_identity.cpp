#include "graphics/texture_identity.h"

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
  return folder[0] != '\0' && ReplacementFileExists(folder, key, pathCapacity);
}
