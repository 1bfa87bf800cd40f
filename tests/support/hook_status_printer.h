// GoogleTest prints a HookStatus by its name, so a failed expectation says why a hook was refused.
#pragma once
#include <ostream>

#include "hooking/detour/hook_status.h"

inline void PrintTo(HookStatus status, std::ostream* out) { *out << HookStatusName(status); }
