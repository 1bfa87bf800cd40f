/*
 * Hands every call to CallOriginal, whose result reaches the caller through eax.
 */
#include "hooking/pass_through_handler.h"

void __stdcall PassThroughHandler(HookRecord* record, RegisterContext* context) { CallOriginal(record, context); }
