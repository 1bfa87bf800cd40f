#include "graphics/d3d9/d3d9_marked_objects.h"

#include <atomic>
#include <new>

#include "base/srw_lock.h"

namespace {

// {5B0C8E3A-9D41-4F6B-8C2E-7A1D3F60B4C9}: the private-data entry that holds a marked object's
// death notice.
const GUID kDeathNoticeKey = {0x5B0C8E3A, 0x9D41, 0x4F6B, {0x8C, 0x2E, 0x7A, 0x1D, 0x3F, 0x60, 0xB4, 0xC9}};

// Held only by the runtime, as the object's private data: its last Release comes when the object
// is destroyed (or its private data freed), and unmarks the object's address.
class DeathNotice final : public IUnknown {
 public:
  DeathNotice(PointerSet<64>& set, const void* object) noexcept : set_(set), object_(object) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown) {
      AddRef();
      *out = static_cast<IUnknown*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) {
      set_.Remove(object_);
      delete this;
    }
    return left;
  }

 private:
  PointerSet<64>& set_;
  const void* object_;
  std::atomic<ULONG> references_{1};
};

}  // namespace

bool D3d9MarkedObjects::MarkForLife(IDirect3DResource9* object) noexcept {
  if (object == nullptr) return false;
  if (set_.Contains(object)) return true;  // its notice is already on it
  ExclusiveLock hold(markLock_);
  if (set_.Contains(object)) return true;
  if (!set_.Add(object)) return false;
  auto* notice = new (std::nothrow) DeathNotice(set_, object);
  if (notice == nullptr) {
    set_.Remove(object);
    return false;
  }
  // The runtime takes its own reference; ours goes at once. Without the notice the address would
  // outlive its object in the set, and a later object at that address would be read for nothing.
  if (FAILED(object->SetPrivateData(kDeathNoticeKey, static_cast<IUnknown*>(notice), sizeof(IUnknown*),
                                    D3DSPD_IUNKNOWN))) {
    set_.Remove(object);
  }
  notice->Release();
  return set_.Contains(object);
}
