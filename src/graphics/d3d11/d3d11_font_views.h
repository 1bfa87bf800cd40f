// The shader-resource views that show a font texture or an atlas, known by their addresses, so a
// pixel-shader binding decides for each view from its pointer alone. The module learns them when
// the game creates them (a view of a font texture is made a view of the atlas) and, for views made
// before their texture was recognised, by asking such a view once for its texture.
//
// A font view's stand-in (the atlas view bound in its place) is cached with the atlas epoch it was
// found under: making or re-making an atlas moves the epoch, and the next binding looks again.
//
// Views that show no font texture are bound as they are. Until a texture that may already have
// views is recognised (its data handed over after creation), every view the module did not learn
// is such a view. After that, an unknown view may be an older view of it: it is asked once, and
// the answer "plain" is kept in a small cache until the next such recognition.
//
// A font view is forgotten when it dies (a release notice on it), when its texture stops being a
// font texture, or when a new view is made at its address. Everything here is read without a lock.
#pragma once
#include <d3d11.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

struct GlyphFont;

class FontViews11 {
 public:
  // What a known font view shows: the font whose atlas stands in for it, the texture it was made
  // on (the game's font texture, or an atlas), and its device.
  struct Shown {
    GlyphFont* font;
    ID3D11Resource* source;
    ID3D11Device* device;
  };

  FontViews11() = default;
  FontViews11(const FontViews11&) = delete;
  FontViews11& operator=(const FontViews11&) = delete;

  // The entry of a known font view, or -1.
  int Find(const void* view) const noexcept {
    const size_t used = used_.load(std::memory_order_acquire);
    for (size_t i = 0; i < used; ++i) {
      if (entries_[i].view.load(std::memory_order_acquire) == view) return static_cast<int>(i);
    }
    return -1;
  }

  // For a view Find does not know: whether it is known to show no font texture.
  bool KnownPlain(const void* view) const noexcept {
    if (lateMarks_.load(std::memory_order_acquire) == 0 && !overflowed_.load(std::memory_order_acquire)) return true;
    return plain_[PlainSlot(view)].load(std::memory_order_acquire) == view;
  }

  // The entry's stand-in when it was found under atlas epoch `epoch` (null is an answer: the font
  // has no atlas there). False when none is cached for that epoch.
  bool CachedStandIn(int entry, uint32_t epoch, ID3D11ShaderResourceView** standIn) const noexcept {
    const Entry& e = entries_[entry];
    const uint32_t before = e.standInEpoch.load(std::memory_order_acquire);
    *standIn = e.standIn.load(std::memory_order_acquire);
    return before == epoch && e.standInEpoch.load(std::memory_order_relaxed) == before;
  }
  void CacheStandIn(int entry, uint32_t epoch, ID3D11ShaderResourceView* standIn) noexcept;

  // What the entry shows; false when it no longer holds `view` (forgotten meanwhile).
  bool ShownBy(int entry, const void* view, Shown* shown) const noexcept;

  // Learns a font view (again, if its address was known). False when the table is full: such views
  // are then asked at every binding.
  bool Add(const void* view, const Shown& shown) noexcept;
  void Forget(const void* view) noexcept;
  // Every view made on `source`: it no longer shows a font texture.
  void ForgetSource(const void* source) noexcept;

  // A texture that may already have views became a font texture: views kept as plain may show it.
  void LateMark() noexcept;
  // The count of such recognitions, read before asking a view.
  uint32_t LateMarks() const noexcept { return lateMarks_.load(std::memory_order_acquire); }
  // The view, asked while LateMarks() was `lateMarks`, shows no font texture.
  void NotePlain(const void* view, uint32_t lateMarks) noexcept;
  // A view made now at this address: whatever was kept of an earlier view there is stale.
  void NewViewAt(const void* view) noexcept;

 private:
  static constexpr size_t kCapacity = 64;
  static constexpr size_t kPlainSlots = 1024;
  // An entry being written or cleared: never a view's address.
  static inline const void* const kBusy = reinterpret_cast<const void*>(1);

  struct Entry {
    std::atomic<const void*> view{nullptr};
    std::atomic<GlyphFont*> font{nullptr};
    std::atomic<ID3D11Resource*> source{nullptr};
    std::atomic<ID3D11Device*> device{nullptr};
    // 0 while none is cached (no atlas epoch is 0).
    std::atomic<uint32_t> standInEpoch{0};
    std::atomic<ID3D11ShaderResourceView*> standIn{nullptr};
  };

  static size_t PlainSlot(const void* view) noexcept {
    const uintptr_t address = reinterpret_cast<uintptr_t>(view);
    return ((address >> 4) ^ (address >> 14)) & (kPlainSlots - 1);
  }
  void Clear(Entry& entry, const void* view) noexcept;

  Entry entries_[kCapacity];
  std::atomic<size_t> used_{0};
  std::atomic<bool> overflowed_{false};
  std::atomic<uint32_t> lateMarks_{0};
  std::atomic<const void*> plain_[kPlainSlots] = {};
};
