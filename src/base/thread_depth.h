// A per-thread nesting counter for handlers: "is this thread already inside work of ours?" (the
// module's own graphics calls, a texture lock whose surface methods run nested in it). It lives in
// a ThreadWord (thread_word.h): reading it is two instructions and leaves the thread's last-error
// value alone. A compiler's thread_local costs a call into the runtime on the first touch of each
// thread, and more on every access in a DLL.
#pragma once
#include <cstdint>

#include "base/thread_word.h"

class ThreadDepth {
 public:
  ThreadDepth() noexcept = default;
  ThreadDepth(const ThreadDepth&) = delete;
  ThreadDepth& operator=(const ThreadDepth&) = delete;

  // False only when the process had no TLS slot left: the depth then reads 0 on every thread.
  bool available() const noexcept { return word_.available(); }
  // This thread's depth: how many Scopes of this counter it is inside.
  uint32_t depth() const noexcept { return word_.Get(); }
  bool inside() const noexcept { return word_.Get() != 0; }

  // Counts this thread in for its lifetime.
  class Scope {
   public:
    explicit Scope(ThreadDepth& counter) noexcept : word_(counter.word_) { word_.Set(word_.Get() + 1); }
    ~Scope() { word_.Set(word_.Get() - 1); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ThreadWord& word_;
  };

 private:
  ThreadWord word_;
};
