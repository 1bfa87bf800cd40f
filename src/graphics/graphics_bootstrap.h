// The graphics side's start: the detours of the graphics runtimes' creation entry points and of
// OPENGL32.dll's own functions, each through its API's backend. Everything else the graphics side
// hooks is reached later from the objects those entry points hand out.
#pragma once
#include "graphics/graphics_backend.h"

class DeviceCreationNotice;
class HookRegistry;

// Asks each backend to hook its entry points, Direct3D first: the Direct3D runtimes' libraries
// are loaded by then, so the OpenGL backend can tell a Direct3D runtime built on OpenGL from the
// game. Direct3D 10 and 10.1 have no backend: their entry points are detoured only to give
// `deviceCreation` its notice, and otherwise pass through. Each row is independent: a missing
// library or entry point leaves that one unhooked.
void RunGraphicsBootstrap(HookRegistry& hooks, DeviceCreationNotice& deviceCreation, GraphicsBackend& d3d9,
                          GraphicsBackend& d3d11, GraphicsBackend& openGl);
