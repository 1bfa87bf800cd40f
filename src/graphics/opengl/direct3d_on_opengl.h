// Direct3D built on OpenGL. Under Wine, d3d8, d3d9, d3d10 and d3d11 all draw through wined3d.dll,
// which calls the same OPENGL32.dll functions a game would, often from a rendering thread of its
// own. Those calls are the runtime's rendering of work the Direct3D hooks have already handled:
// taken for the game's own they would key the runtime's copies of the game's textures, record its
// copy of the font texture and write the atlas into storage the runtime manages, and drain queued
// glyphs on the runtime's thread at any moment. The OpenGL handlers pass them through untouched.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

class Direct3dOnOpenGl {
 public:
  static constexpr size_t kRuntimes = 1;  // the runtimes known (wined3d.dll)

  Direct3dOnOpenGl() = default;
  Direct3dOnOpenGl(const Direct3dOnOpenGl&) = delete;
  Direct3dOnOpenGl& operator=(const Direct3dOnOpenGl&) = delete;

  // Notes where the Direct3D-on-OpenGL runtimes lie in memory. Called once the Direct3D libraries
  // are loaded (they bring their runtime with them and are never unloaded) and before the OpenGL
  // hooks go in.
  void Note() noexcept;

  // Whether code at this address belongs to a Direct3D-on-OpenGL runtime.
  bool Contains(uint32_t address) const noexcept;

 private:
  struct CodeRange {
    std::atomic<uint32_t> begin{0};
    std::atomic<uint32_t> end{0};
  };
  CodeRange ranges_[kRuntimes];
};
