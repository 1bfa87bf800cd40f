// Hooking the methods of a graphics runtime's objects. A COM object's first word points to its
// virtual table; a method is hooked at its slot there. All objects of one implementation share
// one table, so a method is detoured when the first object is seen and installing it again for
// later objects changes nothing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/method_slot.h"
#include "hooking/hook_table.h"
#include "hooking/typed_hook.h"

// One method to hook, named by its slot table's entry: {Device9Slots::SetTexture, SetTextureHandler}.
struct MethodHookRow {
  constexpr MethodHookRow(MethodSlot method, HookHandler methodHandler) noexcept
      : slot(method.slot), argCount(method.argCount), handler(methodHandler) {}
  uint32_t slot;
  uint32_t argCount;
  HookHandler handler;
};

inline void* MethodAt(const void* object, uint32_t slot) {
  void* const* table = *static_cast<void* const* const*>(object);
  return table[slot];
}
inline void* MethodAt(const void* object, MethodSlot method) { return MethodAt(object, method.slot); }

// Hooks every row's method of `object` (null: nothing) for `owner`, in the rows' order.
template <size_t N>
void HookMethods(HookRegistry& hooks, const void* object, const MethodHookRow (&rows)[N], void* owner) noexcept {
  if (object == nullptr) return;
  InstallHookRows(hooks, rows, [object](const MethodHookRow& row) { return MethodAt(object, row.slot); }, owner);
}

// A method hooked with a typed handler (typed_hook.h), for the calls a game makes every frame:
// TypedMethod<SetTextureFn>(Device9Slots::SetTexture, SetTextureHandler). The stack arguments are
// the handler's own; hold them against the slot's where the table is written:
// static_assert(TypedHook<SetTextureFn>::kArgCount == Device9Slots::SetTexture.argCount).
struct TypedMethodHookRow {
  uint32_t slot;
  uint32_t argCount;
  const void* handler;
};

template <typename Fn>
TypedMethodHookRow TypedMethod(MethodSlot method, typename TypedHook<Fn>::Handler handler) noexcept {
  return {method.slot, TypedHook<Fn>::kArgCount, reinterpret_cast<const void*>(handler)};
}

// Hooks every typed row's method of `object` (null: nothing) for `owner`, while the other threads
// are held once for all of them.
template <size_t N>
void HookTypedMethods(HookRegistry& hooks, const void* object, const TypedMethodHookRow (&rows)[N],
                      void* owner) noexcept {
  if (object == nullptr) return;
  HookInstall installs[N];
  size_t count = 0;
  for (const TypedMethodHookRow& row : rows) {
    void* target = MethodAt(object, row.slot);
    HookRecord* record = target != nullptr ? hooks.FindOrCreate(target, row.handler) : nullptr;
    if (record != nullptr) installs[count++] = {record, row.handler, target, row.argCount, EntryStubKind::kTyped, owner};
  }
  InstallHooks(installs, count);
}

// A handler's stack arguments as the method's own parameters: `Args` is a struct of 32-bit fields
// in parameter order, the object pointer first. Writing a field writes the caller's stack.
template <typename Args>
Args& ArgumentsOf(RegisterContext* context) {
  static_assert(sizeof(Args) % 4 == 0, "every parameter takes one 32-bit stack slot");
  return *reinterpret_cast<Args*>(context->args);
}
