// Writing a jump over live code that other threads may be running at that very moment.
#pragma once

// Writes E9 rel32 to `destination` over the first 5 bytes of `at`. The page protection is lifted for
// exactly those bytes, restored afterwards, and the instruction cache flushed. The caller holds
// the other threads still (thread_freezer.h), but one started since it listed them may run on:
// the 5 bytes change in one atomic 8-byte store when they share a cache line, so a thread
// entering meanwhile runs either the old bytes or the whole jump. False when the protection
// cannot be changed (nothing written then).
bool PatchJump(void* at, const void* destination);
