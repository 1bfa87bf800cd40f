// The module's own graphics calls (creating and filling atlases, staging copies) pass through the
// same hooked methods as the game's. While a thread does such work it says so here, and the
// handlers it runs through only run the hooked method: the module's own data is never keyed,
// recognised or given a replacement file.
#pragma once
#include "base/thread_depth.h"

// Read on every hooked call: a TLS slot read in place, never a thread_local (an emulated-TLS call
// chain in a DLL). One counter for the process, like the threads it counts.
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
