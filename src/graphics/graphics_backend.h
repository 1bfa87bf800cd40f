// One graphics API's side of the module: an object that owns everything the API's handlers keep
// (atlas textures, recognition bookkeeping, locks, upload state) and that its handlers reach
// through their hook records' owner. Start-up makes one per API with the shared services, and the
// bootstrap asks each, in order, to hook its runtime's entry points; everything else a backend
// hooks it reaches from the objects those entry points hand out.
#pragma once

class GraphicsBackend {
 public:
  // Loads the runtime if it is not loaded and detours its entry points, each row on its own: a
  // missing library or entry point leaves that one unhooked.
  virtual void HookEntryPoints() noexcept = 0;

 protected:
  GraphicsBackend() = default;
  ~GraphicsBackend() = default;
  GraphicsBackend(const GraphicsBackend&) = delete;
  GraphicsBackend& operator=(const GraphicsBackend&) = delete;
};
