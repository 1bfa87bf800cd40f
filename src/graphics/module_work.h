// The module's own graphics calls (creating and filling atlases, staging copies) pass through the
// same hooked methods as the game's. While a thread does such work it says so here, and the
// handlers it runs through only run the hooked method: the module's own data is never keyed,
// recognised or given a replacement file. Asking costs two instructions (a TLS slot), so every
// hot handler can ask.
#pragma once
#include "base/thread_depth.h"

extern ThreadDepth g_moduleWork;

inline bool InModuleWork() noexcept { return g_moduleWork.inside(); }

class ModuleWorkScope {
 public:
  ModuleWorkScope() noexcept : scope_(g_moduleWork) {}
  ModuleWorkScope(const ModuleWorkScope&) = delete;
  ModuleWorkScope& operator=(const ModuleWorkScope&) = delete;

 private:
  ThreadDepth::Scope scope_;
};
