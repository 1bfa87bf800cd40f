// The 32-bit stack slots a stdcall function takes (and removes): the argCount a hook of it
// needs. Computed from the function's own declaration, so a row that names a function of a
// runtime's header can be checked against that header by the compiler.
#pragma once
#include <cstdint>

template <typename Function>
struct StackArguments;

template <typename Result, typename... Parameters>
struct StackArguments<Result __stdcall(Parameters...)> {
  static constexpr uint32_t value = (0u + ... + static_cast<uint32_t>((sizeof(Parameters) + 3) / 4));
};

template <typename Result, typename... Parameters>
struct StackArguments<Result(__stdcall*)(Parameters...)> : StackArguments<Result __stdcall(Parameters...)> {};

// kStackArgumentsOf<decltype(glBindTexture)> == 2.
template <typename Function>
constexpr uint32_t kStackArgumentsOf = StackArguments<Function>::value;
