// Whether a resource the game hands a context method is a 2D texture, decided from its virtual
// table. All resources of one kind in one runtime share one table, so the answer is learned once
// per table (from a texture seen created, or one GetType) and every later call compares a
// pointer: a buffer's Map, Unmap or UpdateSubresource (thousands a frame) costs no COM call.
#pragma once
#include <d3d11.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

class ResourceKinds11 {
 public:
  ResourceKinds11() = default;
  ResourceKinds11(const ResourceKinds11&) = delete;
  ResourceKinds11& operator=(const ResourceKinds11&) = delete;

  // Null is none.
  bool IsTexture2D(ID3D11Resource* resource) noexcept {
    if (resource == nullptr) return false;
    const uintptr_t table = TableOf(resource);
    const size_t used = used_.load(std::memory_order_acquire);
    for (size_t i = 0; i < used; ++i) {
      const uintptr_t known = tables_[i].load(std::memory_order_relaxed);
      if ((known & ~kTexture2D) == table) return (known & kTexture2D) != 0;
    }
    return Learn(resource, table);
  }

  // A texture the runtime just made through CreateTexture2D.
  void NoteTexture2D(ID3D11Texture2D* texture) noexcept {
    if (texture != nullptr) Remember(TableOf(texture), true);
  }

 private:
  // Tables are pointer-aligned: the low bit carries the answer, so a reader sees table and answer
  // in one load.
  static constexpr uintptr_t kTexture2D = 1;
  static constexpr size_t kCapacity = 8;

  static uintptr_t TableOf(const void* object) noexcept { return *static_cast<const uintptr_t*>(object); }

  bool Learn(ID3D11Resource* resource, uintptr_t table) noexcept {
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    resource->GetType(&dimension);
    const bool texture2D = dimension == D3D11_RESOURCE_DIMENSION_TEXTURE2D;
    Remember(table, texture2D);
    return texture2D;
  }

  // A full table only means asking again next time.
  void Remember(uintptr_t table, bool texture2D) noexcept {
    const uintptr_t entry = table | (texture2D ? kTexture2D : 0);
    for (size_t i = 0; i < kCapacity; ++i) {
      uintptr_t expected = 0;
      if (tables_[i].compare_exchange_strong(expected, entry, std::memory_order_acq_rel) ||
          (expected & ~kTexture2D) == table) {
        size_t used = used_.load(std::memory_order_acquire);
        while (used < i + 1 && !used_.compare_exchange_weak(used, i + 1, std::memory_order_acq_rel)) {
        }
        return;
      }
    }
  }

  std::atomic<uintptr_t> tables_[kCapacity] = {};
  std::atomic<size_t> used_{0};
};
