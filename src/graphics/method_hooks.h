// Hooking the methods of a graphics runtime's objects. A COM object's first word points to its
// virtual table; a method is hooked at its slot there. All objects of one implementation share
// one table, so a method is detoured when the first object is seen and installing it again for
// later objects changes nothing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/graphics_context.h"
#include "hooking/hook_table.h"

struct MethodHookRow {
  uint32_t slot;      // position in the virtual table; IUnknown's three methods are 0 to 2
  uint32_t argCount;  // 32-bit stack arguments, the object pointer included
  HookHandler handler;
};

inline void* MethodAt(const void* object, uint32_t slot) {
  void* const* table = *static_cast<void* const* const*>(object);
  return table[slot];
}

// Hooks every row's method of `object` (null: nothing), in the rows' order.
template <size_t N>
void HookMethods(const void* object, const MethodHookRow (&rows)[N]) noexcept {
  HookRegistry* hooks = Graphics().hooks;
  if (object == nullptr || hooks == nullptr) return;
  InstallHookRows(*hooks, rows, [object](const MethodHookRow& row) { return MethodAt(object, row.slot); });
}

// A handler's stack arguments as the method's own parameters: `Args` is a struct of 32-bit fields
// in parameter order, the object pointer first. Writing a field writes the caller's stack.
template <typename Args>
Args& ArgumentsOf(RegisterContext* context) {
  static_assert(sizeof(Args) % 4 == 0, "every parameter takes one 32-bit stack slot");
  return *reinterpret_cast<Args*>(context->args);
}
