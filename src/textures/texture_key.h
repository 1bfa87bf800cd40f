// The texture key: the CRC-32 of the probe window of a texture's data. The window is all of the data
// when it is shorter than sixteen row pitches, otherwise the sixteen pitches in its middle, so a key
// costs about the same for every texture size.
#pragma once
#include <cstdint>
#include <optional>

#include "textures/texture_hasher.h"

struct ProbeWindow {
  uint32_t offset;
  uint32_t length;
};

// size is the data size by format (0 for unlisted formats), pitch the row pitch of the call site.
ProbeWindow ProbeWindowOf(uint32_t size, uint32_t pitch) noexcept;

enum class TextureReadMode {
  kInPlace,  // the CRC reads the game's memory directly
  kCopied,   // the window is first copied out; bytes that cannot be read count as zeros
};

// The key of the data; 0 for an empty window. Nothing in copied mode when its scratch buffer (the
// size of the window only) cannot be allocated: the data is then neither identified nor replaced.
std::optional<uint32_t> ComputeTextureKey(const TextureHasher& hasher, const void* data, uint32_t size,
                                          uint32_t pitch, TextureReadMode mode) noexcept;
