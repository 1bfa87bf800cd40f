// Detouring a function's entry to another address, keeping a callable copy of the displaced code.
#pragma once
#include <cstddef>

#include "hooking/detour/hook_status.h"

constexpr size_t kTrampolineSize = 256;

// trampoline: kTrampolineSize bytes, RWX, must begin with 0x90 0x90 (else kTrampolineInUse, nothing
// written). On kInstalled the target's first 5 bytes are a jmp rel32 to detour, and calling
// `trampoline` runs the target's displaced instructions then jumps to the rest of the target.
// When the entry cannot be relocated safely the builder's reason comes back, with the target
// untouched and the trampoline still 90 90 ...; kPatchRefused means the copy is already in the
// trampoline and only the patch of the target failed.
HookStatus AttachDetour(void* trampoline, void* target, void* detour);
