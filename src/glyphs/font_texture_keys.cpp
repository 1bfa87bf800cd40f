/*
 * Maps texture keys to fonts through copy-on-write sorted tables. Insert copies the current
 * entries into a new array with the key placed at its lower bound, links the old table as
 * superseded, and publishes the new one with a release store. Find and Count read whichever table
 * is current with an acquire load, so readers need no lock. The destructor frees the whole
 * superseded chain.
 */
#include "glyphs/font_texture_keys.h"

#include <algorithm>
#include <new>

struct FontTextureKeys::Table {
  struct Entry {
    uint32_t key;
    GlyphFont* font;
  };
  // Older tables stay chained here so a reader still holding one never sees it freed before the
  // map is destroyed.
  Table* superseded;
  size_t count;
  Entry* entries;  // sorted by key
};

namespace {

using Entry = FontTextureKeys::Table::Entry;

const Entry* LowerBound(const Entry* begin, const Entry* end, uint32_t key) {
  return std::lower_bound(begin, end, key, [](const Entry& entry, uint32_t k) { return entry.key < k; });
}

}  // namespace

// The module's map lives until the process ends; one that is destroyed (in tests) is emptied
// first, so a late reader finds no keys rather than freed tables.
FontTextureKeys::~FontTextureKeys() {
  // Emptied first, so a Find that runs during destruction sees null rather than a table being
  // freed.
  Table* table = current_.exchange(nullptr);
  while (table != nullptr) {
    Table* older = table->superseded;
    delete[] table->entries;
    delete table;
    table = older;
  }
}

bool FontTextureKeys::Insert(uint32_t key, GlyphFont* font) noexcept {
  Table* old = current_.load(std::memory_order_acquire);
  const size_t count = old != nullptr ? old->count : 0;
  const Table::Entry* begin = old != nullptr ? old->entries : nullptr;
  const Table::Entry* end = begin + count;
  const Table::Entry* at = LowerBound(begin, end, key);
  // A duplicate changes nothing and allocates nothing.
  if (at != end && at->key == key) return false;

  Table* table = new (std::nothrow) Table{old, count + 1, nullptr};
  if (table == nullptr) return false;
  table->entries = new (std::nothrow) Table::Entry[count + 1];
  if (table->entries == nullptr) {
    delete table;
    return false;
  }
  // Example: keys {3, 9} with key 5 inserted: at points at 9, so 3 is copied, 5 written, then 9
  // copied, giving {3, 5, 9}.
  Table::Entry* out = std::copy(begin, at, table->entries);
  *out++ = Table::Entry{key, font};
  std::copy(at, end, out);
  // Release pairs with the readers' acquire, so a reader that sees the new table also sees its
  // filled entries.
  current_.store(table, std::memory_order_release);
  return true;
}

GlyphFont* FontTextureKeys::Find(uint32_t key) const noexcept {
  const Table* table = current_.load(std::memory_order_acquire);
  if (table == nullptr) return nullptr;
  const Table::Entry* end = table->entries + table->count;
  const Table::Entry* at = LowerBound(table->entries, end, key);
  return at != end && at->key == key ? at->font : nullptr;
}

size_t FontTextureKeys::Count() const noexcept {
  const Table* table = current_.load(std::memory_order_acquire);
  return table != nullptr ? table->count : 0;
}
