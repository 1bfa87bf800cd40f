// The current atlas layout of each font, as one backend's recognitions set it: written when a font
// texture is recognised, read without a lock wherever an atlas is chosen or filled.
#pragma once
#include <atomic>

#include "graphics/atlas_layout.h"
#include "graphics/per_font.h"

class FontLayouts {
 public:
  FontLayouts() = default;
  FontLayouts(const FontLayouts&) = delete;
  FontLayouts& operator=(const FontLayouts&) = delete;

  // kNone until a texture of the font was recognised.
  AtlasLayout Of(const GlyphFont* font) const noexcept {
    const std::atomic<AtlasLayout>* layout = layouts_.Find(font);
    return layout != nullptr ? layout->load(std::memory_order_acquire) : AtlasLayout::kNone;
  }

  void Note(GlyphFont* font, AtlasLayout layout) noexcept {
    if (std::atomic<AtlasLayout>* current = layouts_.FindOrAdd(font)) current->store(layout, std::memory_order_release);
  }

 private:
  PerFont<std::atomic<AtlasLayout>> layouts_;
};
