#include "graphics/module_work.h"

namespace {
thread_local int t_moduleWork = 0;
}

bool InModuleWork() noexcept { return t_moduleWork != 0; }
ModuleWorkScope::ModuleWorkScope() noexcept { ++t_moduleWork; }
ModuleWorkScope::~ModuleWorkScope() { --t_moduleWork; }
