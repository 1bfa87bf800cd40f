// What every graphics API does with texture data the game hands it: key it, ask whether the key
// names a font texture, offer it to the texture dump, and put a replacement file's texels over it.
// One object, made by start-up and shared by the backends, so every API keys and replaces the
// same way.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/guarded_read.h"
#include "graphics/texture_object_id.h"
#include "textures/dds_header.h"
#include "textures/replacement_file.h"
#include "textures/texture_key.h"

class FontTextureKeys;
class ReplacementFiles;
class TextureDump;
class TextureHasher;
struct GlyphFont;

class TextureIdentity {
 public:
  // `replacements` knows the replacement files (start-up starts its listing before the graphics
  // hooks exist; one never started looks for nothing). `dump` may be null.
  TextureIdentity(const TextureHasher& hasher, const FontTextureKeys& fontKeys, ReplacementFiles& replacements,
                  TextureDump* dump) noexcept
      : hasher_(hasher), fontKeys_(fontKeys), replacements_(replacements), dump_(dump) {}
  TextureIdentity(const TextureIdentity&) = delete;
  TextureIdentity& operator=(const TextureIdentity&) = delete;

  // The key of `size` bytes of data with rows `pitch` apart (0 for an unlisted format); nothing
  // when the copied mode's scratch buffer cannot be had (the data is then neither recognised nor
  // replaced). Copied-mode data is read where it lies when every byte of the window can be read,
  // which gives the key the copy would: only a read that faults pays for the copy.
  std::optional<uint32_t> Key(const void* data, uint32_t size, uint32_t pitch, TextureReadMode mode) const noexcept;

  // Whether all `size` bytes at `data` can be read now: a byte of every page is read in place.
  bool Readable(const void* data, size_t size) const noexcept;

  // The font whose atlas stands in for textures of this key, or null.
  GlyphFont* FontOf(uint32_t key) const noexcept;

  // Whether the modder asked for a texture dump and it still runs: a call site may skip working
  // out what only the dump needs.
  bool Dumping() const noexcept;

  // Offers the level's texels to the texture dump (when the modder asked for one): called where a
  // replacement file is looked for, before it is applied, so the dump holds the game's own texels.
  // `object` is the runtime's texture the level belongs to. The module's own work and the game's
  // font textures are never dumped.
  void Dump(uint32_t key, const TextureObjectId& object, const TextureLevelFormat& level,
            const void* data) const noexcept;

  // Reads the replacement file of the key (if any) over the data: at most `size` bytes from offset
  // 128. True when a file was read. A key without a file touches no file (the files are known
  // from a listing of the folder, refreshed when it changes).
  bool ApplyReplacement(uint32_t key, void* data, uint32_t size, size_t pathCapacity) const noexcept;

  // Whether the key has a replacement file, for call sites whose data the module may not write (the
  // game's const pointers): they copy it first and only when there is something to read over it.
  bool HasReplacement(uint32_t key, size_t pathCapacity) const noexcept;

  // For data the game hands over read-only (creation and update data): the module never writes the
  // game's memory there, which may well be read-only pages. When the key has a replacement file,
  // the result is a copy of the data, as long as the larger of `size` and `extent` (how far the
  // runtime will read), with the file read over its first `size` bytes, for the runtime to read
  // instead; empty when there is no file or no memory for the copy. Bytes that cannot be read copy
  // as zeros.
  std::vector<uint8_t> ReplacedCopy(uint32_t key, const void* data, uint32_t size, size_t extent,
                                    size_t pathCapacity) const noexcept;

 private:
  const TextureHasher& hasher_;
  const FontTextureKeys& fontKeys_;
  ReplacementFiles& replacements_;
  TextureDump* dump_;
  // Reading the game's data in place, where another thread may take it away: a fault ends the read
  // instead of the game. (Under Wine, reading through ReadProcessMemory is a server round trip.)
  GuardedRead inPlace_;
};
