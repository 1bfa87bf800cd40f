/*
 * Hooks each runtime's entry points in a fixed order: Direct3D 9, then the two Direct3D 10
 * creation functions, then Direct3D 11 and OpenGL. The Direct3D 10 rows have the device creation
 * notice as their owner, and their one handler runs the runtime's function before reporting the
 * creation.
 */
#include "graphics/graphics_bootstrap.h"

#include <d3d10.h>
#include <d3d10_1.h>

#include "graphics/device_creation_notice.h"
#include "graphics/entry_points.h"
#include "hooking/run_handler.h"
#include "hooking/stack_arguments.h"

namespace {

// A Direct3D 10 device is left as the runtime made it; making one is still a device creation.
void __stdcall Direct3D10CreateHandler(HookRecord* record, RegisterContext* context) {
  RunHandlerOf<DeviceCreationNotice>(record, context, [](DeviceCreationNotice& notice, auto callOriginal) {
    callOriginal();
    notice.DeviceCreated();
  });
}

// The stack argument counts come from the functions' declarations in d3d10.h and d3d10_1.h.
const EntryPointRow kDirect3d10EntryPoints[] = {
    {L"d3d10.dll", "D3D10CreateDeviceAndSwapChain", kStackArgumentsOf<decltype(D3D10CreateDeviceAndSwapChain)>,
     Direct3D10CreateHandler},
    {L"d3d10_1.dll", "D3D10CreateDeviceAndSwapChain1", kStackArgumentsOf<decltype(D3D10CreateDeviceAndSwapChain1)>,
     Direct3D10CreateHandler},
};

}  // namespace

void RunGraphicsBootstrap(HookRegistry& hooks, DeviceCreationNotice& deviceCreation, GraphicsBackend& d3d9,
                          GraphicsBackend& d3d11, GraphicsBackend& openGl) {
  d3d9.HookEntryPoints();
  HookEntryPointRows(hooks, kDirect3d10EntryPoints, &deviceCreation);
  d3d11.HookEntryPoints();
  openGl.HookEntryPoints();
}
