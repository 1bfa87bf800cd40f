// Hook records: one per (target, handler) pair, never moved and never freed, since the detoured
// target jumps into the record's own entry stub for the rest of the process. Records live in
// memory allocated for code (see executable_slots.h), never on the heap.
#pragma once
#include <cstddef>
#include <cstdint>

#include "hooking/detour/detour_attach.h"
#include "hooking/detour/hook_status.h"

struct HookRecord;
struct RegisterContext;

// Handlers are stdcall: they remove their two arguments; their result is ignored.
using HookHandler = void(__stdcall*)(HookRecord* record, RegisterContext* context);

constexpr uint32_t kMaxHookArgCount = 16382;
// The entry stub and the trampoline get the same room, the room the detour engine builds in.
constexpr size_t kHookCodeAreaSize = kTrampolineSize;

// The fields the entry stub and CallOriginal address by fixed offsets come first; what only C++
// code reads follows them.
struct HookRecord {
  uint32_t target;  // the hooked function's entry
  HookHandler handler;
  uint32_t argCount;  // 32-bit stack arguments the hooked function takes and removes
  uint8_t entryStub[kHookCodeAreaSize];
  uint8_t trampoline[kHookCodeAreaSize];  // the displaced entry of the target, then a jump back
  // How the one install attempt ended (kNotTried before it); written under the install lock. Only
  // kInstalled means the trampoline can be called.
  HookStatus status;
  // The object the handler works for (a graphics backend, the game text side), set with the
  // record's install; null for handlers that need none.
  void* owner;
};

// The hooked thread's own stack as the entry stub left it (pushfd over pushad, below the return
// address and the arguments). Not a copy: writing a slot writes the caller's frame.
struct RegisterContext {
  uint32_t eflags;
  uint32_t edi;
  uint32_t esi;
  uint32_t ebp;
  uint32_t esp;  // at entry; popad skips it, so changing it has no effect
  uint32_t ebx;
  uint32_t edx;
  uint32_t ecx;  // the object of a thiscall target
  uint32_t eax;  // on return from the handler: what the caller receives
  uint32_t returnAddress;
  uint32_t args[kMaxHookArgCount];  // only the first argCount slots exist on the stack
};

static_assert(offsetof(HookRecord, entryStub) == 12, "the stub follows the three words");
static_assert(offsetof(HookRecord, trampoline) == 268 && offsetof(HookRecord, status) == 524 &&
                  offsetof(HookRecord, owner) == 528,
              "status and owner follow the code areas, moving nothing the stub and CallOriginal use");
static_assert(offsetof(RegisterContext, eax) == 32, "pushad layout");
static_assert(offsetof(RegisterContext, args) == 40, "arguments follow the return address");

// The record's owner as the type its handler works for; null when the record has none.
template <typename Owner>
Owner* OwnerOf(const HookRecord* record) noexcept {
  return static_cast<Owner*>(record->owner);
}

// Runs the hooked code with the context's eax, ebx, ecx, edx, esi and edi (not ebp, not the flags)
// and its argCount arguments, stores the result in the context's eax slot and returns it. Only from
// inside a handler; nothing else the hooked code leaves in registers reaches the caller.
extern "C" uint32_t CallOriginal(HookRecord* record, RegisterContext* context);
