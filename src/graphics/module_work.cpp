#include "graphics/module_work.h"

#include "base/thread_depth.h"

namespace {
// A TLS slot is process-wide by nature: one per module copy, made at the module's static
// initialisation, before any handler can run. Read on every hooked call of every API, so it is a
// slot read (two instructions), never a compiler's thread_local.
ThreadDepth g_moduleWork;
}  // namespace

bool InModuleWork() noexcept { return g_moduleWork.inside(); }
ModuleWorkScope::ModuleWorkScope() noexcept : scope_(g_moduleWork) {}
ModuleWorkScope::~ModuleWorkScope() = default;
