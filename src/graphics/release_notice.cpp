/*
 * Counts references to a notice whose last Release calls the owner back with the object's address,
 * but only once it was marked handed over, then deletes it. QueryInterface answers IUnknown alone.
 */
#include "graphics/release_notice.h"

#include <new>

ReleaseNotice* ReleaseNotice::Create(Callback callback, void* owner, const void* object) noexcept {
  return new (std::nothrow) ReleaseNotice(callback, owner, object);
}

HRESULT STDMETHODCALLTYPE ReleaseNotice::QueryInterface(REFIID id, void** out) {
  if (out == nullptr) return E_POINTER;
  if (id != IID_IUnknown) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  *out = static_cast<IUnknown*>(this);
  return S_OK;
}

ULONG STDMETHODCALLTYPE ReleaseNotice::AddRef() { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }

ULONG STDMETHODCALLTYPE ReleaseNotice::Release() {
  // acq_rel: the thread that reaches zero sees every earlier holder's writes before it deletes.
  const ULONG remaining = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (remaining == 0) {
    // A notice the runtime never took dies with nothing to report.
    if (handedOver_.load(std::memory_order_acquire)) callback_(owner_, object_);
    delete this;
  }
  return remaining;
}
