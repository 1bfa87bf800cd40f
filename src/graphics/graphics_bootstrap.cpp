#include "graphics/graphics_bootstrap.h"

#include <d3d10.h>
#include <d3d10_1.h>

#include "graphics/entry_points.h"
#include "hooking/pass_through_handler.h"
#include "hooking/stack_arguments.h"

namespace {

const EntryPointRow kDirect3d10EntryPoints[] = {
    {L"d3d10.dll", "D3D10CreateDeviceAndSwapChain", kStackArgumentsOf<decltype(D3D10CreateDeviceAndSwapChain)>,
     PassThroughHandler},
    {L"d3d10_1.dll", "D3D10CreateDeviceAndSwapChain1", kStackArgumentsOf<decltype(D3D10CreateDeviceAndSwapChain1)>,
     PassThroughHandler},
};

}  // namespace

void RunGraphicsBootstrap(HookRegistry& hooks, GraphicsBackend& d3d9, GraphicsBackend& d3d11,
                          GraphicsBackend& openGl) {
  d3d9.HookEntryPoints();
  HookEntryPointRows(hooks, kDirect3d10EntryPoints, nullptr);
  d3d11.HookEntryPoints();
  openGl.HookEntryPoints();
}
