// One 32-bit word per thread in a TLS slot, read and written straight in the thread's TEB: the
// slot's index, then the slot, two instructions with no call. TlsGetValue would do the same work,
// but it also clears the thread's last-error value, and the module's code runs between the game's
// calls and the game's own GetLastError (handlers, exception handlers).
//
// Every thread starts at 0 (a fresh slot is zero on every thread). The slot is never freed: a
// word lives as long as the module, like everything a handler can reach. If the process has no
// free slot left, available() is false, Get reads 0 and Set does nothing.
#pragma once
#include <windows.h>

#include <cstdint>

class ThreadWord {
 public:
  ThreadWord() noexcept : index_(TlsAlloc()) {}
  ThreadWord(const ThreadWord&) = delete;
  ThreadWord& operator=(const ThreadWord&) = delete;

  bool available() const noexcept { return index_ != TLS_OUT_OF_INDEXES; }

  // volatile: a read must never be merged with one made before a Set.
  uint32_t Get() const noexcept {
    uint32_t value = 0;
    if (index_ < kInlineSlots) {
      __asm__ volatile("movl %%fs:%c2(,%1,4), %0" : "=r"(value) : "r"(index_), "i"(kTlsSlotsOffset));
    } else if (index_ != TLS_OUT_OF_INDEXES) {
      const uint32_t* expansion = ExpansionSlots();
      if (expansion != nullptr) value = expansion[index_ - kInlineSlots];
    }
    return value;
  }

  void Set(uint32_t value) noexcept {
    if (index_ < kInlineSlots) {
      __asm__ volatile("movl %1, %%fs:%c2(,%0,4)" : : "r"(index_), "r"(value), "i"(kTlsSlotsOffset) : "memory");
    } else if (index_ != TLS_OUT_OF_INDEXES) {
      uint32_t* expansion = ExpansionSlots();
      if (expansion != nullptr) {
        expansion[index_ - kInlineSlots] = value;
      } else {
        // The thread's first store into an expansion slot: the system allocates its slot array.
        const DWORD lastError = GetLastError();
        TlsSetValue(index_, reinterpret_cast<void*>(static_cast<uintptr_t>(value)));
        SetLastError(lastError);
      }
    }
  }

 private:
  // The TEB of a 32-bit thread: 64 slots inline, the rest behind a pointer that stays null until
  // the thread first stores into one of them.
  static constexpr DWORD kInlineSlots = 64;
  static constexpr uint32_t kTlsSlotsOffset = 0xE10;
  static constexpr uint32_t kTlsExpansionSlotsOffset = 0xF94;

  static uint32_t* ExpansionSlots() noexcept {
    uint32_t* slots;
    __asm__ volatile("movl %%fs:%c1, %0" : "=r"(slots) : "i"(kTlsExpansionSlotsOffset));
    return slots;
  }

  const DWORD index_;
};
