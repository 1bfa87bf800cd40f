// A small set of object addresses that hot handlers read without a lock: "is this one of the few
// objects the module itself marked?" costs a scan of a handful of words, so a call with an
// ordinary object decides from the pointer value alone and never calls through it.
//
// Adds and removes are rare (an object is marked once and unmarked when it dies) and lock-free.
// A reader may see an add or a remove a moment late; callers that act on a hit still confirm it
// through the object itself. When every slot is taken, the set says so (Overflowed): callers then
// fall back to asking the object, as if every pointer might be marked.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

template <size_t kCapacity>
class PointerSet {
 public:
  PointerSet() = default;
  PointerSet(const PointerSet&) = delete;
  PointerSet& operator=(const PointerSet&) = delete;

  // Whether `p` is in the set (null never is).
  bool Contains(const void* p) const noexcept {
    if (p == nullptr) return false;
    const size_t used = used_.load(std::memory_order_acquire);
    for (size_t i = 0; i < used; ++i) {
      if (slots_[i].load(std::memory_order_acquire) == p) return true;
    }
    return false;
  }

  // Adds `p` unless present. False when the set is full (it then reports Overflowed from now on).
  bool Add(const void* p) noexcept {
    if (p == nullptr) return false;
    if (Contains(p)) return true;
    for (size_t i = 0; i < kCapacity; ++i) {
      const void* expected = nullptr;
      if (slots_[i].compare_exchange_strong(expected, p, std::memory_order_acq_rel)) {
        // Readers scan up to `used_`: raise it past this slot after the slot holds the pointer.
        size_t used = used_.load(std::memory_order_acquire);
        while (used < i + 1 && !used_.compare_exchange_weak(used, i + 1, std::memory_order_acq_rel)) {
        }
        return true;
      }
      if (expected == p) return true;  // another thread added it meanwhile
    }
    overflowed_.store(true, std::memory_order_release);
    return false;
  }

  // Removes `p` wherever it stands (two racing adds of one pointer may have taken two slots). The
  // slots are reused by later adds; `used_` never shrinks, so a reader's scan stays within slots
  // that were ever used.
  void Remove(const void* p) noexcept {
    if (p == nullptr) return;
    const size_t used = used_.load(std::memory_order_acquire);
    for (size_t i = 0; i < used; ++i) {
      const void* expected = p;
      slots_[i].compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    }
  }

  // Some add found no free slot: the set no longer knows every marked object.
  bool Overflowed() const noexcept { return overflowed_.load(std::memory_order_acquire); }

  // Whether `p` may be marked: in the set, or the set overflowed.
  bool MayContain(const void* p) const noexcept { return p != nullptr && (Overflowed() || Contains(p)); }

 private:
  std::atomic<const void*> slots_[kCapacity] = {};
  std::atomic<size_t> used_{0};
  std::atomic<bool> overflowed_{false};
};
