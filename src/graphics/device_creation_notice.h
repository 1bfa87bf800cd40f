// What start-up wants done once the game makes its first graphics device or context: by then
// every game has run its own start-up code, and a game whose code that start-up decrypts (a
// packed executable) has its functions in place. Each backend tells the notice from its creation
// handlers; the action runs once, on the thread that made the device, and from then on a creation
// costs one atomic load.
#pragma once
#include <atomic>

class DeviceCreationNotice {
 public:
  using Action = void (*)(void* context) noexcept;

  DeviceCreationNotice() = default;
  DeviceCreationNotice(const DeviceCreationNotice&) = delete;
  DeviceCreationNotice& operator=(const DeviceCreationNotice&) = delete;

  // The action for the next creation. A creation before this call does not run it.
  void Arm(Action action, void* context) noexcept {
    action_ = action;
    context_ = context;
    armed_.store(true, std::memory_order_release);
  }

  // From a creation handler, after the runtime made the device or context (or failed to: the
  // game's own code ran up to the call either way).
  void DeviceCreated() noexcept {
    if (!armed_.load(std::memory_order_acquire)) return;
    if (armed_.exchange(false, std::memory_order_acq_rel)) action_(context_);
  }

 private:
  Action action_ = nullptr;
  void* context_ = nullptr;
  std::atomic<bool> armed_{false};
};
