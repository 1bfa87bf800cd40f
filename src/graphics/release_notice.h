// Learning when a runtime object dies without keeping it alive: a small COM object of ours, handed
// to the runtime's object as private data (ID3D11DeviceChild::SetPrivateDataInterface,
// ID3D11Device::SetPrivateDataInterface, or IDirect3DResource9::SetPrivateData with
// D3DSPD_IUNKNOWN). The runtime's object then holds the only reference and releases it when it is
// destroyed; that last Release calls the owner back with the object's address.
//
// Watch out: the callback runs inside the runtime's destruction of the object, possibly under the
// runtime's own locks and on whichever thread let the object go. It may only forget the address:
// no call into the object or its runtime, no lock that is held across calls into the runtime.
#pragma once
#include <windows.h>
#include <unknwn.h>

#include <atomic>

class ReleaseNotice final : public IUnknown {
 public:
  using Callback = void (*)(void* owner, const void* object) noexcept;

  // With one reference, for the caller to hand over; null when there is no memory.
  static ReleaseNotice* Create(Callback callback, void* owner, const void* object) noexcept;

  // The runtime holds a reference now: from here on the last Release means the object died.
  void HandedOver() noexcept { handedOver_.store(true, std::memory_order_release); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

 private:
  ReleaseNotice(Callback callback, void* owner, const void* object) noexcept
      : callback_(callback), owner_(owner), object_(object) {}
  ~ReleaseNotice() = default;

  std::atomic<ULONG> references_{1};
  std::atomic<bool> handedOver_{false};
  const Callback callback_;
  void* const owner_;
  const void* const object_;
};

// Hands a new notice for `object` to `attach(notice)` (which gives the runtime its reference, and
// says whether it took it); the caller's reference is dropped either way. False when the notice
// could not be made or attached: the object's death then goes unnoticed.
template <typename Attach>
bool AttachReleaseNotice(ReleaseNotice::Callback callback, void* owner, const void* object, Attach attach) noexcept {
  ReleaseNotice* notice = ReleaseNotice::Create(callback, owner, object);
  if (notice == nullptr) return false;
  const bool attached = attach(notice);
  if (attached) notice->HandedOver();
  notice->Release();
  return attached;
}
