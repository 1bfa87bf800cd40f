/*
 * Gives each HookStatus a short, fixed English phrase for messages; the result is a string literal
 * that lives for the whole program, so callers keep the pointer and never free it.
 */
#include "hooking/detour/hook_status.h"

const char* HookStatusName(HookStatus status) noexcept {
  switch (status) {
    case HookStatus::kNotTried:
      return "not tried";
    case HookStatus::kInstalled:
      return "installed";
    case HookStatus::kBadArguments:
      return "bad arguments";
    // The attach refuses a trampoline buffer that does not begin with 90 90, hence "not empty"
    // here.
    case HookStatus::kTrampolineInUse:
      return "trampoline not empty";
    case HookStatus::kTargetUnreadable:
      return "target unreadable";
    case HookStatus::kUnknownInstruction:
      return "instruction not decodable";
    case HookStatus::kEntryEndsEarly:
      return "not relocatable: the entry ends before the jump fits";
    case HookStatus::kSixteenBitBranch:
      return "not relocatable: 16-bit relative branch";
    case HookStatus::kBranchIntoEntry:
      return "not relocatable: branch into a displaced instruction";
    case HookStatus::kShortBranchOutOfReach:
      return "not relocatable: loop or jecxz out of reach";
    case HookStatus::kTrampolineTooSmall:
      return "trampoline too small";
    case HookStatus::kNoExecutableSlot:
      return "no executable slot";
    case HookStatus::kThreadsNotHeld:
      return "threads not held";
    case HookStatus::kThreadInEntry:
      return "a thread stands inside the displaced instructions";
    case HookStatus::kThreadNotMoved:
      return "a thread could not be moved to the trampoline";
    case HookStatus::kPatchRefused:
      return "patch refused";
  }
  // Reached only for values outside the enumerators, such as static_cast<HookStatus>(99) read back
  // from a stored uint32_t.
  return "unknown status";
}
