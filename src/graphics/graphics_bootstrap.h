// The graphics side's start: the replacement-file folder, the glyph cache lock, and the detours
// of the graphics runtimes' creation entry points and of four OpenGL functions. Everything else
// the graphics side hooks is reached later from the objects those entry points hand out.
#pragma once
#include <windows.h>

#include "hooking/hook_record.h"

// The folder replacement texture files are read from (the module's own, without a backslash).
extern char GraphicsModuleFolder[260];

void RunGraphicsBootstrap(HINSTANCE module);

// A handler that only runs the hooked function: detoured, but left unchanged.
void __stdcall PassThroughHandler(HookRecord* record, RegisterContext* context);
