// Detouring a function's entry to another address, keeping a callable copy of the displaced code.
#pragma once
#include <cstddef>

constexpr size_t kTrampolineSize = 256;

// trampoline: kTrampolineSize bytes, RWX, must begin with 0x90 0x90 (else false, nothing written).
// On success the target's first 5 bytes are a jmp rel32 to detour, and calling `trampoline` runs the
// target's displaced instructions then jumps to the rest of the target. Returns false (target
// untouched, trampoline still 90 90 ...) when the entry cannot be relocated safely, another
// thread cannot be held still around the patch, or one stands inside a displaced instruction (see
// thread_freezer.h); false with the copy already in the trampoline when only moving a thread there
// or the final patch of the target fails.
bool AttachDetour(void* trampoline, void* target, void* detour);

// The same while the caller holds the process's other threads (one freeze for several patches).
class ThreadFreezer;
bool AttachDetour(void* trampoline, void* target, void* detour, ThreadFreezer& others);
