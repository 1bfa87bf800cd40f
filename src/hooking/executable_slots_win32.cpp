/*
 * Hands out executable slots by moving an offset through one 64 KiB block at a time, and takes a
 * fresh block from VirtualAlloc only when the current one cannot fit another slot.
 */
#include "hooking/executable_slots.h"

#include <windows.h>

namespace {
// One allocation granule: VirtualAlloc hands out 64 KiB-aligned regions anyway.
constexpr size_t kBlockSize = 65536;
constexpr size_t kSlotAlignment = 16;
}  // namespace

ExecutableSlots::ExecutableSlots(size_t slotSize) noexcept
    : slotSize_((slotSize + kSlotAlignment - 1) / kSlotAlignment * kSlotAlignment), used_(kBlockSize) {}

void* ExecutableSlots::Take() noexcept {
  if (slotSize_ == 0 || slotSize_ > kBlockSize) return nullptr;
  if (used_ + slotSize_ > kBlockSize) {
    // Fresh pages are zero-filled; they hold nothing but our own records.
    void* block = VirtualAlloc(nullptr, kBlockSize, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE);
    if (block == nullptr) return nullptr;
    try {
      blocks_.push_back(static_cast<uint8_t*>(block));
    } catch (...) {
      // A block that cannot be recorded is released before use, so Owns covers every block a slot
      // came from.
      VirtualFree(block, 0, MEM_RELEASE);
      return nullptr;
    }
    block_ = static_cast<uint8_t*>(block);
    used_ = 0;
  }
  void* slot = block_ + used_;
  used_ += slotSize_;
  return slot;
}

bool ExecutableSlots::Owns(const void* p) const noexcept {
  const auto* at = static_cast<const uint8_t*>(p);
  for (const uint8_t* block : blocks_) {
    if (at >= block && at < block + kBlockSize) return true;
  }
  return false;
}
