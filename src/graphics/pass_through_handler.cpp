/*
 * Passes every hooked call unchanged to CallOriginal and does nothing else.
 */
#include "graphics/graphics_bootstrap.h"

void __stdcall PassThroughHandler(HookRecord* record, RegisterContext* context) { CallOriginal(record, context); }
