// The few Direct3D 9 objects the module marked: the game's font textures (and the level surfaces
// they are filled or copied through) and the module's own atlases. A hot call decides from the
// pointer value alone whether an object is one of them, and calls a method of the game's object
// only when it is: the runtime accepts objects it never calls through (a program may even have
// overwritten an object's method table), so the module must not call through them either.
//
// A marked game object carries a small IUnknown of ours as private data; the runtime releases it
// when the object is destroyed, and that takes the address out of the set before it can be reused.
#pragma once
#include <windows.h>
#include <d3d9.h>

#include "base/pointer_set.h"

class D3d9MarkedObjects {
 public:
  D3d9MarkedObjects() = default;
  D3d9MarkedObjects(const D3d9MarkedObjects&) = delete;
  D3d9MarkedObjects& operator=(const D3d9MarkedObjects&) = delete;

  // Marks a game resource for as long as it lives. False when the set is full (it then answers
  // "maybe" for every object, and callers ask the objects themselves).
  bool MarkForLife(IDirect3DResource9* object) noexcept;
  // Marks one of the module's own objects; it leaves the set with Unmark, when the module lets go.
  bool Mark(const void* object) noexcept { return set_.Add(object); }
  void Unmark(const void* object) noexcept { set_.Remove(object); }

  // Whether the object may be marked: the only objects whose private data a bind reads.
  bool MayContain(const void* object) const noexcept { return set_.MayContain(object); }
  bool Contains(const void* object) const noexcept { return set_.Contains(object); }

 private:
  PointerSet<64> set_;
  // Serialises marking for life: two notices on one object would unmark it when the second
  // replaced the first. Never held around anything that waits.
  SRWLOCK markLock_ = SRWLOCK_INIT;
};
