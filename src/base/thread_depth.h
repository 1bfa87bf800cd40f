// A per-thread nesting counter for handlers: "is this thread already inside work of ours?" (the
// module's own graphics calls, a texture lock whose surface methods run nested in it).
//
// It lives in a TLS slot and is read straight from the thread's TEB: the slot's index, then the
// slot, two instructions with no call. TlsGetValue would do the same work, but it also clears the
// thread's last-error value, and a handler runs between the game's call and the game's own
// GetLastError. A compiler's thread_local costs a call into the runtime on the first touch of
// each thread and more on every access in a DLL.
//
// Every thread starts at 0 (a fresh slot is zero on every thread). The slot is never freed: the
// counter lives as long as the module, like everything a handler can reach. If the process has
// no free slot left, available() is false and the depth reads 0 on every thread.
#pragma once
#include <windows.h>

#include <cstdint>

class ThreadDepth {
 public:
  ThreadDepth() noexcept : index_(TlsAlloc()) {}
  ThreadDepth(const ThreadDepth&) = delete;
  ThreadDepth& operator=(const ThreadDepth&) = delete;

  bool available() const noexcept { return index_ != TLS_OUT_OF_INDEXES; }
  // This thread's depth: how many Scopes of this counter it is inside.
  uint32_t depth() const noexcept { return Read(); }
  bool inside() const noexcept { return Read() != 0; }

  // Counts this thread in for its lifetime.
  class Scope {
   public:
    explicit Scope(ThreadDepth& counter) noexcept : counter_(counter) { counter_.Write(counter_.Read() + 1); }
    ~Scope() { counter_.Write(counter_.Read() - 1); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ThreadDepth& counter_;
  };

 private:
  // The TEB of a 32-bit thread: 64 slots inline, the rest behind a pointer that stays null until
  // the thread first stores into one of them.
  static constexpr DWORD kInlineSlots = 64;
  static constexpr uint32_t kTlsSlotsOffset = 0xE10;
  static constexpr uint32_t kTlsExpansionSlotsOffset = 0xF94;

  // volatile: a read must never be merged with one made before a Write.
  uint32_t Read() const noexcept {
    uint32_t value = 0;
    if (index_ < kInlineSlots) {
      __asm__ volatile("movl %%fs:%c2(,%1,4), %0" : "=r"(value) : "r"(index_), "i"(kTlsSlotsOffset));
    } else if (index_ != TLS_OUT_OF_INDEXES) {
      const uint32_t* expansion = ExpansionSlots();
      if (expansion != nullptr) value = expansion[index_ - kInlineSlots];
    }
    return value;
  }

  void Write(uint32_t value) noexcept {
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

  static uint32_t* ExpansionSlots() noexcept {
    uint32_t* slots;
    __asm__ volatile("movl %%fs:%c1, %0" : "=r"(slots) : "i"(kTlsExpansionSlotsOffset));
    return slots;
  }

  const DWORD index_;
};
