// Which game textures are font textures: texture key -> the font whose atlas replaces them.
//
// Filled at start-up while graphics handlers may already be reading it on other threads, so a
// reader never sees a table being changed: an insert publishes a new sorted table in one atomic
// store, and superseded tables are kept until the map itself is destroyed. Inserts come from one
// thread at a time (start-up).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

struct GlyphFont;

class FontTextureKeys {
 public:
  constexpr FontTextureKeys() = default;
  ~FontTextureKeys();
  FontTextureKeys(const FontTextureKeys&) = delete;
  FontTextureKeys& operator=(const FontTextureKeys&) = delete;

  // A key already present keeps its font. False when the key was present or memory ran out.
  bool Insert(uint32_t key, GlyphFont* font) noexcept;
  // The font of the key, or null.
  GlyphFont* Find(uint32_t key) const noexcept;
  size_t Count() const noexcept;

  struct Table;

 private:
  std::atomic<Table*> current_{nullptr};
};
