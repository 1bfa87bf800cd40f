/*
 * Forwards each texture step to a shared helper. Keys come from the hasher, and copied-mode data
 * is first read in place under the guarded reader. Fonts, the dump and the replacement files are
 * reached through objects held by reference. ReplacedCopy makes a private copy before a
 * replacement file is read, so the game's data is never written.
 */
#include "graphics/texture_identity.h"

#include <algorithm>
#include <new>

#include "base/memory_region.h"
#include "base/readable_memory.h"
#include "glyphs/font_texture_keys.h"
#include "graphics/module_work.h"
#include "graphics/texture_dump.h"
#include "textures/replacement_files.h"

std::optional<uint32_t> TextureIdentity::Key(const void* data, uint32_t size, uint32_t pitch,
                                             TextureReadMode mode) const noexcept {
  if (mode == TextureReadMode::kCopied && data != nullptr && inPlace_.available()) {
    const ProbeWindow window = ProbeWindowOf(size, pitch);
    // An empty probe window keys as 0 without reading anything.
    if (window.length == 0) return 0u;
    const uint8_t* start = static_cast<const uint8_t*>(data) + window.offset;
    uint32_t key = 0;
    auto crc = [&] { key = hasher_.Crc32(start, window.length); };
    // When the guarded run fails, the key is computed the ordinary way below.
    if (inPlace_.Run(start, window.length, crc)) return key;
  }
  return ComputeTextureKey(hasher_, data, size, pitch, mode);
}

bool TextureIdentity::Readable(const void* data, size_t size) const noexcept {
  if (data == nullptr) return false;
  if (size == 0) return true;
  if (!inPlace_.available()) return ReadableBytesAt(data, size) == size;
  const auto* bytes = static_cast<const volatile uint8_t*>(data);
  auto touch = [bytes, size] {
    constexpr uintptr_t kPage = 4096;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(bytes);
    // Reads one byte per page: each step jumps to the next page boundary. For example, begin
    // 0x1FF0 touches 0x1FF0, then 0x2000. The read of the last byte then covers the final page.
    for (size_t at = 0; at < size; at += kPage - (begin + at) % kPage) static_cast<void>(bytes[at]);
    static_cast<void>(bytes[size - 1]);
  };
  return inPlace_.Run(data, size, touch);
}

GlyphFont* TextureIdentity::FontOf(uint32_t key) const noexcept { return fontKeys_.Find(key); }

bool TextureIdentity::Dumping() const noexcept { return dump_ != nullptr && dump_->Active(); }

void TextureIdentity::Dump(uint32_t key, const TextureObjectId& object, const TextureLevelFormat& level,
                           const void* data) const noexcept {
  // Work done by the module itself and font keys stop here, so the dump never sees them.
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
    // As long as the larger of size and extent, so the runtime can read past size; only the first
    // size bytes are replaced.
    std::vector<uint8_t> copy(std::max<size_t>(size, extent));
    CopyReadableBytes(copy.data(), data, copy.size());
    if (!ApplyReplacement(key, copy.data(), size, pathCapacity)) return {};
    return copy;
  } catch (const std::bad_alloc&) {
    return {};
  }
}
