#include "startup/module_objects.h"

#include <new>

namespace {
// Built in place at static initialisation and deliberately never destroyed (see the header).
alignas(ModuleObjects) unsigned char g_storage[sizeof(ModuleObjects)];
ModuleObjects* const g_module = new (g_storage) ModuleObjects();
}  // namespace

ModuleObjects& Module() { return *g_module; }
