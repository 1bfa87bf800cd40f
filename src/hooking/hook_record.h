// Hook records: one per (target, handler) pair, on the heap, never moved and never freed, since
// the detoured target jumps into the record's own entry stub for the rest of the process.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

struct HookRecord;
struct RegisterContext;

// Handlers are stdcall: they remove their two arguments; their result is ignored.
using HookHandler = void(__stdcall*)(HookRecord* record, RegisterContext* context);

constexpr uint32_t kMaxHookArgCount = 16382;
constexpr size_t kHookCodeAreaSize = 256;

struct HookRecord {
  uint32_t target;  // the hooked function's entry
  HookHandler handler;
  uint32_t argCount;  // 32-bit stack arguments the hooked function takes and removes
  uint8_t entryStub[kHookCodeAreaSize];
  uint8_t trampoline[kHookCodeAreaSize];  // the displaced entry of the target, then a jump back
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
static_assert(offsetof(RegisterContext, eax) == 32, "pushad layout");
static_assert(offsetof(RegisterContext, args) == 40, "arguments follow the return address");

// Ordered map (target, handler) → record. Creation and installation are serialised by a lock:
// two render threads installing the same method at once would otherwise both patch the target,
// and the second would copy the first's jump as the "original" code.
class HookRegistry {
 public:
  HookRegistry();
  ~HookRegistry();
  HookRegistry(const HookRegistry&) = delete;
  HookRegistry& operator=(const HookRegistry&) = delete;

  HookRecord* FindOrCreate(uint32_t target, HookHandler handler);
  size_t Size() const { return records_.size(); }

  void Lock() { EnterCriticalSection(&lock_); }
  void Unlock() { LeaveCriticalSection(&lock_); }

 private:
  std::map<std::pair<uint32_t, uint32_t>, HookRecord*> records_;
  CRITICAL_SECTION lock_;
};

extern HookRegistry g_hookRegistry;

// The registered record of the pair, or a new zeroed one; null only when memory runs out.
HookRecord* FindOrCreateHookRecord(void* target, HookHandler handler);

// Writes the entry stub and detours the target to it. False for argCount > 16382, a null handler
// or target, or a failed detour. A record is installed at most once: once its trampoline is no
// longer zero, any later call returns true and changes nothing.
bool InstallHook(HookRecord* record, HookHandler handler, void* target, uint32_t argCount);

// From inside a handler only: runs the hooked code with the context's eax, ebx, ecx, edx, esi and
// edi (not ebp, not the flags) and its argCount arguments, stores the result in the context's eax
// slot and returns it. Nothing else the hooked code leaves in registers reaches the caller.
extern "C" uint32_t CallOriginal(HookRecord* record, RegisterContext* context);
