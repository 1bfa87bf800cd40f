// Typed hooks: the cheap kind, for stdcall functions and COM methods that run on every frame.
//
// A hook with the RegisterContext stub saves and reloads every register around its handler and
// calls the original through CallOriginal: exact for any register contract, but a few dozen
// instructions even when the handler has nothing to do. Stdcall code and COM methods need none of
// that: they remove their own arguments, and eax, ecx and edx are free at their entry. A typed
// hook's stub only puts the record into eax and jumps (typed_entry_stub.h), so the handler is
// entered as the hooked function itself would be, with the same arguments on the stack, and
// returns straight to the game's caller. The original is called through the record's trampoline
// with the same signature:
//
//   using MapFn = HRESULT(__stdcall*)(ID3D11DeviceContext*, ID3D11Resource*, UINT, D3D11_MAP, UINT,
//                                     D3D11_MAPPED_SUBRESOURCE*);
//   HRESULT QX_TYPED_HANDLER MapHandler(HookRecord* record, ID3D11DeviceContext* self, ...) {
//     ... return Original<MapFn>(record)(self, ...);
//   }
//   HookTyped<MapFn>(registry, target, MapHandler);
//
// The handler's own stack-argument size is the hooked function's, so its `ret N` is the original's.
// The same rules as for every handler hold: it runs the original exactly once and lets no
// exception escape (it is noexcept-clean code or catches everything).
#pragma once
#include <cstdint>
#include <type_traits>

#include "hooking/hook_registry.h"
#include "hooking/stack_arguments.h"

// The calling convention of a typed handler: stdcall, with its first parameter (the record) in
// eax and the hooked function's parameters on the stack where the caller put them.
#define QX_TYPED_HANDLER __attribute__((stdcall, regparm(1)))

// Defined only for stdcall function pointer types (COM methods are stdcall with the object
// first): anything else has no typed hook.
template <typename Fn>
struct TypedHook;

template <typename R, typename... Args>
struct TypedHook<R(__stdcall*)(Args...)> {
  // A returned structure would take eax for its hidden pointer, and the record could not arrive.
  static_assert(std::is_void_v<R> || std::is_scalar_v<R>, "typed hooks return a value in registers");
  using Handler = R(QX_TYPED_HANDLER*)(HookRecord*, Args...);
  // The 32-bit stack slots the hooked function takes and removes.
  static constexpr uint32_t kArgCount = kStackArgumentsOf<R(__stdcall*)(Args...)>;
};

// The hooked function's own code, callable with its own signature (the record's trampoline).
template <typename Fn>
Fn Original(const HookRecord* record) noexcept {
  return reinterpret_cast<Fn>(reinterpret_cast<uintptr_t>(record->trampoline));
}

// A typed handler that only runs the original, for a method that is hooked but left unchanged:
// TypedPassThrough<PSSetShaderFn>::Handler.
template <typename Fn>
struct TypedPassThrough;

template <typename R, typename... Args>
struct TypedPassThrough<R(__stdcall*)(Args...)> {
  static R QX_TYPED_HANDLER Handler(HookRecord* record, Args... args) {
    return Original<R(__stdcall*)(Args...)>(record)(args...);
  }
};

// Writes the typed entry stub and detours the target to it, with the same rules and statuses as
// InstallHook; installed at most once. The record's handler field stays null (the handler is not
// a HookHandler); its owner becomes `owner`.
HookStatus InstallTypedHook(HookRecord* record, const void* handler, void* target, uint32_t argCount,
                            void* owner = nullptr) noexcept;

// Find-or-create the record of (target, handler) and install it with the typed stub, for `owner`.
template <typename Fn>
HookStatus HookTyped(HookRegistry& registry, void* target, typename TypedHook<Fn>::Handler handler,
                     void* owner = nullptr) noexcept {
  const void* address = reinterpret_cast<const void*>(handler);
  HookRecord* record = registry.FindOrCreate(target, address);
  if (record == nullptr) return HookStatus::kNoExecutableSlot;
  return InstallTypedHook(record, address, target, TypedHook<Fn>::kArgCount, owner);
}

// The record of a typed hook, for a handler that was installed with HookTyped.
template <typename Fn>
HookRecord* FindOrCreateTypedHookRecord(HookRegistry& registry, void* target,
                                        typename TypedHook<Fn>::Handler handler) noexcept {
  return registry.FindOrCreate(target, reinterpret_cast<const void*>(handler));
}
