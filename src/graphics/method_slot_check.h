// Holding a method slot table against an interface's own declaration. Only for translation units
// compiled with CINTERFACE, where the runtimes' headers declare each interface's virtual table as
// a C struct of function pointers (IDirect3DDevice9Vtbl, ID3D11DeviceContextVtbl, ...): a method's
// slot is its member's offset in pointers, its stack arguments follow from its parameters.
#pragma once
#ifndef CINTERFACE
#error "compile the slot checks with CINTERFACE defined"
#endif
#include <cstddef>

#include "hooking/stack_arguments.h"

#define QX_CHECK_METHOD_SLOT(Vtbl, Table, Method)                                         \
  static_assert(offsetof(Vtbl, Method) / sizeof(void*) == Table::Method.slot,             \
                #Table "::" #Method ": not the method's slot in " #Vtbl);                 \
  static_assert(kStackArgumentsOf<decltype(Vtbl::Method)> == Table::Method.argCount,      \
                #Table "::" #Method ": not the method's stack arguments in " #Vtbl)
