// Detouring a function's entry to another address, keeping a callable copy of the displaced code.
#pragma once
#include <cstddef>

#include "hooking/detour/hook_status.h"

constexpr size_t kTrampolineSize = 256;

// trampoline: kTrampolineSize bytes, RWX, must begin with 0x90 0x90 (else kTrampolineInUse, nothing
// written). On kInstalled the target's first 5 bytes are a jmp rel32 to detour, and calling
// `trampoline` runs the target's displaced instructions then jumps to the rest of the target.
// With the target untouched and the trampoline still 90 90 ...: the builder's reason when the
// entry cannot be relocated safely, kThreadsNotHeld when another thread cannot be held still
// around the patch, kThreadInEntry when one stands inside a displaced instruction (see
// thread_freezer.h). With the copy already in the trampoline: kThreadNotMoved when moving a
// thread there fails, kPatchRefused when only the final patch of the target fails.
HookStatus AttachDetour(void* trampoline, void* target, void* detour);

// The same while the caller holds the process's other threads (one freeze for several patches).
class ThreadFreezer;
HookStatus AttachDetour(void* trampoline, void* target, void* detour, ThreadFreezer& others);
