// Memory for code that the module writes: entry stubs and trampolines. It comes from blocks
// allocated for code and carved into fixed-size slots, so no heap page (and nothing else that
// happens to share it) is ever made executable. Slots are never freed: detoured code jumps into
// them for the rest of the process.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class ExecutableSlots {
 public:
  explicit ExecutableSlots(size_t slotSize) noexcept;
  ExecutableSlots(const ExecutableSlots&) = delete;
  ExecutableSlots& operator=(const ExecutableSlots&) = delete;

  // A zero-filled, readable, writable and executable slot of slotSize bytes, 16-byte aligned; null
  // when no block can be had. Not thread-safe: the caller serialises.
  void* Take() noexcept;

  // Whether `p` lies in a block of this allocator (for tests and checks).
  bool Owns(const void* p) const noexcept;

 private:
  size_t slotSize_;
  uint8_t* block_ = nullptr;
  size_t used_ = 0;  // bytes of block_ handed out
  std::vector<uint8_t*> blocks_;
};
