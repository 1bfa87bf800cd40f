// The graphics side's start: the detours of the graphics runtimes' creation entry points and of
// four OpenGL functions. Everything else the graphics side hooks is reached later from the objects
// those entry points hand out.
#pragma once
#include <windows.h>

#include "graphics/graphics_context.h"
#include "hooking/pass_through_handler.h"

// Keeps the context for the handlers, loads the Direct3D runtimes and installs the entry-point
// hooks. Each row is independent: a missing library or entry point leaves that one unhooked.
void RunGraphicsBootstrap(const GraphicsContext& context);
