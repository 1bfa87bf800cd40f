// State a graphics backend keeps per loaded font, in a short fixed table: a font claims an entry
// the first time it needs one and keeps it, and entries are found without a lock (one font is the
// usual case; the module loads one). The entry's state guards itself.
#pragma once
#include <atomic>
#include <cstddef>

struct GlyphFont;

template <typename State, size_t kFonts = 4>
class PerFont {
 public:
  PerFont() = default;
  PerFont(const PerFont&) = delete;
  PerFont& operator=(const PerFont&) = delete;

  // The font's entry; null when it has none (or the font is null).
  State* Find(const GlyphFont* font) noexcept {
    Entry* entry = EntryOf(font, false);
    return entry != nullptr ? &entry->state : nullptr;
  }
  const State* Find(const GlyphFont* font) const noexcept { return const_cast<PerFont*>(this)->Find(font); }

  // The font's entry, claimed now if it has none; null when every entry belongs to another font.
  State* FindOrAdd(GlyphFont* font) noexcept {
    Entry* entry = EntryOf(font, true);
    return entry != nullptr ? &entry->state : nullptr;
  }

  // Frees every entry for other fonts to claim. The states are the owner's to reset first; for an
  // owner whose table is reused (a table per device, say), never while another thread uses it.
  void Forget() noexcept {
    for (Entry& entry : entries_) entry.font.store(nullptr, std::memory_order_release);
  }

  // visit(font, state) for every claimed entry.
  template <typename Visit>
  void ForEach(Visit visit) {
    for (Entry& entry : entries_) {
      GlyphFont* font = entry.font.load(std::memory_order_acquire);
      if (font != nullptr) visit(font, entry.state);
    }
  }
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const Entry& entry : entries_) {
      const GlyphFont* font = entry.font.load(std::memory_order_acquire);
      if (font != nullptr) visit(font, entry.state);
    }
  }

 private:
  struct Entry {
    std::atomic<GlyphFont*> font{nullptr};
    State state{};
  };

  Entry* EntryOf(const GlyphFont* font, bool claim) noexcept {
    if (font == nullptr) return nullptr;
    for (Entry& entry : entries_) {
      GlyphFont* owner = entry.font.load(std::memory_order_acquire);
      if (owner == font) return &entry;
      if (owner == nullptr && claim) {
        GlyphFont* expected = nullptr;
        if (entry.font.compare_exchange_strong(expected, const_cast<GlyphFont*>(font)) || expected == font) {
          return &entry;
        }
      }
    }
    return nullptr;
  }

  Entry entries_[kFonts];
};
