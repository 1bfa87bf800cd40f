// A handler that only runs the hooked function: detoured, but left unchanged.
#pragma once
#include "hooking/hook_record.h"

void __stdcall PassThroughHandler(HookRecord* record, RegisterContext* context);
