/*
 * Keeps the lock-free table of known font views and the small cache of views known to be plain.
 * Add claims a free entry by swapping null for the busy marker, fills it, then publishes the view
 * and raises the scan bound. Clear claims an entry still holding a given view the same way before
 * emptying it, so Forget and ForgetSource never touch an entry another thread is writing. LateMark
 * moves the recognition count and empties the plain cache; NotePlain and NewViewAt take back a
 * plain answer that may be stale.
 */
#include "graphics/d3d11/d3d11_font_views.h"

void FontViews11::CacheStandIn(int entry, uint32_t epoch, ID3D11ShaderResourceView* standIn) noexcept {
  Entry& e = entries_[entry];
  // Invalid while the pair changes: a reader never takes a stand-in with another's epoch.
  e.standInEpoch.store(0, std::memory_order_release);
  e.standIn.store(standIn, std::memory_order_release);
  e.standInEpoch.store(epoch, std::memory_order_release);
}

bool FontViews11::ShownBy(int entry, const void* view, Shown* shown) const noexcept {
  const Entry& e = entries_[entry];
  *shown = Shown{e.font.load(std::memory_order_acquire), e.source.load(std::memory_order_acquire),
                 e.device.load(std::memory_order_acquire)};
  return e.view.load(std::memory_order_acquire) == view && shown->font != nullptr;
}

bool FontViews11::Add(const void* view, const Shown& shown) noexcept {
  if (view == nullptr || view == kBusy) return false;
  // Drops the address's old entry, so re-learning a view does not leave it listed twice.
  Forget(view);
  for (size_t i = 0; i < kCapacity; ++i) {
    Entry& e = entries_[i];
    const void* expected = nullptr;
    // Only the thread that swaps null for busy owns the entry; readers see busy, which matches no
    // view, while the fields are written.
    if (!e.view.compare_exchange_strong(expected, kBusy, std::memory_order_acq_rel)) continue;
    e.font.store(shown.font, std::memory_order_relaxed);
    e.source.store(shown.source, std::memory_order_relaxed);
    e.device.store(shown.device, std::memory_order_relaxed);
    e.standInEpoch.store(0, std::memory_order_relaxed);
    e.standIn.store(nullptr, std::memory_order_relaxed);
    e.view.store(view, std::memory_order_release);
    // Readers scan up to `used_`: raise it past this entry after the entry holds the view.
    size_t used = used_.load(std::memory_order_acquire);
    // Raises the bound only when it is lower: with used_ at 5 and this entry at 2, it stays 5.
    while (used < i + 1 && !used_.compare_exchange_weak(used, i + 1, std::memory_order_acq_rel)) {
    }
    return true;
  }
  // From now on KnownPlain no longer answers yes for every unknown view.
  overflowed_.store(true, std::memory_order_release);
  return false;
}

void FontViews11::Clear(Entry& e, const void* view) noexcept {
  const void* expected = view;
  // Leaves entries that are busy or hold another view.
  if (!e.view.compare_exchange_strong(expected, kBusy, std::memory_order_acq_rel)) return;
  e.standInEpoch.store(0, std::memory_order_relaxed);
  e.font.store(nullptr, std::memory_order_relaxed);
  e.source.store(nullptr, std::memory_order_relaxed);
  e.device.store(nullptr, std::memory_order_relaxed);
  e.view.store(nullptr, std::memory_order_release);
}

void FontViews11::Forget(const void* view) noexcept {
  if (view == nullptr || view == kBusy) return;
  const size_t used = used_.load(std::memory_order_acquire);
  for (size_t i = 0; i < used; ++i) Clear(entries_[i], view);
}

void FontViews11::ForgetSource(const void* source) noexcept {
  if (source == nullptr) return;
  const size_t used = used_.load(std::memory_order_acquire);
  for (size_t i = 0; i < used; ++i) {
    Entry& e = entries_[i];
    const void* view = e.view.load(std::memory_order_acquire);
    if (view != nullptr && view != kBusy && e.source.load(std::memory_order_acquire) == source) Clear(e, view);
  }
}

void FontViews11::LateMark() noexcept {
  lateMarks_.fetch_add(1, std::memory_order_acq_rel);
  for (std::atomic<const void*>& slot : plain_) slot.store(nullptr, std::memory_order_relaxed);
}

void FontViews11::NotePlain(const void* view, uint32_t lateMarks) noexcept {
  std::atomic<const void*>& slot = plain_[PlainSlot(view)];
  slot.store(view, std::memory_order_release);
  // A recognition while the view was being asked may have made the answer stale: take it back
  // rather than keep it until the next one.
  if (lateMarks_.load(std::memory_order_acquire) != lateMarks) {
    const void* expected = view;
    // Clears the slot only if it still holds this view, not another view hashed there meanwhile.
    slot.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
  }
}

void FontViews11::NewViewAt(const void* view) noexcept {
  Forget(view);
  std::atomic<const void*>& slot = plain_[PlainSlot(view)];
  const void* expected = view;
  slot.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}
