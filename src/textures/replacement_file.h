// Replacement texture files: "%08Xh.dds" in the module's folder, named by the texture key. The first
// 128 bytes (a DDS header) are skipped; the rest are texels in exactly the game's own layout.
#pragma once
#include <cstddef>
#include <cstdint>

// Reads up to `size` bytes from offset 128 of the key's file over `data`. A short file replaces only
// the bytes it has. Does nothing when the file is missing or empty, when size is 0, or when the
// path does not fit `pathCapacity` characters (the terminator included). True when a file was read.
bool ApplyReplacementFile(const char* folder, uint32_t key, void* data, uint32_t size,
                          size_t pathCapacity) noexcept;

// True when ApplyReplacementFile would read a file for the key: for callers that must make a copy
// of the data to replace it, and make one only when there is something to put over it.
bool HasReplacementFile(const char* folder, uint32_t key, size_t pathCapacity) noexcept;

// Capacities of the call sites: Direct3D 9 and everywhere else.
constexpr size_t kReplacementPathCapacityD3d9 = 1024;
constexpr size_t kReplacementPathCapacity = 260;
