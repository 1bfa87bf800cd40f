// The module's own graphics calls (creating and filling atlases, staging copies) pass through the
// same hooked methods as the game's. While a thread does such work it says so here, and the
// handlers it runs through only run the hooked method: the module's own data is never keyed,
// recognised or given a replacement file.
#pragma once
#include "base/thread_depth.h"

bool InModuleWork() noexcept;

class ModuleWorkScope {
 public:
  ModuleWorkScope() noexcept;
  ~ModuleWorkScope();
  ModuleWorkScope(const ModuleWorkScope&) = delete;
  ModuleWorkScope& operator=(const ModuleWorkScope&) = delete;

 private:
  ThreadDepth::Scope scope_;
};
