// How an attempt to hook a function ended. Every operation of the hook engine (building the
// trampoline, attaching the detour, installing a hook record) answers with one of these, and a
// record keeps the answer of its one install attempt, so a function left unhooked says why.
// Portable, so the trampoline builder's refusals can be checked on any host.
#pragma once
#include <cstdint>

enum class HookStatus : uint32_t {
  kNotTried = 0,  // a new record: no install was attempted yet
  kInstalled,     // the target jumps to the detour (the builder: the trampoline is ready for that)
  kBadArguments,  // a null record, handler, target or trampoline, or more than 16382 arguments
  kTrampolineInUse,     // the trampoline buffer given to the attach does not begin with 90 90
  kTargetUnreadable,    // the target's entry runs into memory that cannot be read
  kUnknownInstruction,  // the decoder does not know an instruction of the entry
  // Instructions of the entry that cannot be moved into a trampoline:
  kEntryEndsEarly,       // a ret or jmp before the jump's five bytes: what follows may be another function's
  kSixteenBitBranch,     // a relative branch under an operand-size prefix (it truncates EIP)
  kBranchIntoEntry,      // a branch into the middle of one of the displaced instructions
  kShortBranchOutOfReach,  // loop or jecxz (no 32-bit form) leaving the displaced bytes or out of range
  kTrampolineTooSmall,   // the relocated copy and the jump back do not fit the trampoline
  kNoExecutableSlot,     // no memory for code could be had for the hook record
  // The process's other threads while the entry is rewritten under them:
  kThreadsNotHeld,   // one could not be suspended or read (or the list of threads not had)
  kThreadInEntry,    // one stands between two instruction boundaries of the displaced bytes
  kThreadNotMoved,   // one standing in the displaced bytes could not be moved to their copy
  kPatchRefused,     // the page protection of the target could not be lifted for the jump
};

// A short English name of the status, for messages ("target unreadable").
const char* HookStatusName(HookStatus status) noexcept;
