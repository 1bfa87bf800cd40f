#include "graphics/d3d11/atlas11.h"

#include <memory>
#include <new>

#include "base/srw_lock.h"
#include "glyphs/glyph_cache_lock.h"
#include "glyphs/glyph_font.h"
#include "graphics/d3d11/d3d11_font_tags.h"
#include "graphics/module_work.h"

namespace {

// Changed rows closer than this are sent together.
constexpr uint32_t kJoinGap = 32;
// One-byte atlases receive their rows through a buffer of this many converted rows (512 KiB).
constexpr uint32_t kCoverageChunkRows = 256;

struct FormatInfo {
  DXGI_FORMAT dxgi;
  uint32_t bytesPerPixel;
};
// Indexed by D3d11Atlases::Format.
constexpr FormatInfo kFormats[] = {
    {DXGI_FORMAT_B8G8R8A8_UNORM, 4},
    {DXGI_FORMAT_R8_UNORM, 1},
    {DXGI_FORMAT_A8_UNORM, 1},
};

ULONG DeviceRefCount(ID3D11Device* device) {
  device->AddRef();
  return device->Release();
}

}  // namespace

struct D3d11Atlases::NewAtlas {
  ID3D11Texture2D* texture = nullptr;
  ID3D11ShaderResourceView* view = nullptr;
  uint32_t seen = 0;
  ULONG deviceRefs = 0;
  ID3D11DeviceContext* immediate = nullptr;  // not held
};

AtlasLayout AtlasLayoutOf11(DXGI_FORMAT format) {
  switch (format) {
    case DXGI_FORMAT_R8_UNORM:
      return AtlasLayout::kRedCoverage;
    case DXGI_FORMAT_A8_UNORM:
      return AtlasLayout::kCoverage;
    default:
      return AtlasLayout::kFourBytes;
  }
}

D3d11Atlases::Format D3d11Atlases::CurrentFormat(const GlyphFont* font) const noexcept {
  switch (LayoutOf(font)) {
    case AtlasLayout::kRedCoverage:
      return kR8;
    case AtlasLayout::kCoverage:
      return kA8;
    default:
      return kBgra;
  }
}

// Under the table lock.
D3d11Atlases::Entry* D3d11Atlases::FindEntry(ID3D11Device* device, GlyphFont* font) noexcept {
  for (Entry& entry : entries_) {
    if (entry.device == device && entry.font == font) return &entry;
  }
  return nullptr;
}

D3d11Atlases::Entry* D3d11Atlases::FindOrAddEntry(ID3D11Device* device, GlyphFont* font) noexcept {
  if (Entry* entry = FindEntry(device, font)) return entry;
  for (Entry& entry : entries_) {
    if (entry.device == nullptr) {
      entry.device = device;
      entry.font = font;
      return &entry;
    }
  }
  return nullptr;
}

// Marks every atlas as possibly lacking rows (under the table lock); the next upload on each
// device looks and recounts.
void D3d11Atlases::NoteOwedLocked() noexcept {
  for (Entry& entry : entries_) {
    for (Slot& slot : entry.slots) slot.owed = slot.state == SlotState::kReady;
  }
  owedAtlases_.store(1, std::memory_order_release);
}

void D3d11Atlases::NoteOwed() noexcept {
  ExclusiveLock lock(tableLock_);
  NoteOwedLocked();
}

// Makes the texture and its view. With the glyph cache lock to be had, queued glyphs are written
// first and the texture starts as the whole CPU atlas; otherwise it starts empty, owed every row,
// and the next upload on the device fills it.
D3d11Atlases::NewAtlas D3d11Atlases::CreateAtlas(GlyphFont* font, ID3D11Device* device, Format format) noexcept {
  ModuleWorkScope ownWork;
  const FormatInfo info = kFormats[format];
  const ULONG refsBefore = DeviceRefCount(device);
  D3D11_TEXTURE2D_DESC desc{};
  desc.Width = kAtlasWidth;
  desc.Height = kAtlasHeight;
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  desc.Format = info.dxgi;
  desc.SampleDesc.Count = 1;
  desc.Usage = D3D11_USAGE_DEFAULT;
  desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;

  NewAtlas created;
  std::unique_ptr<uint8_t[]> coverage;
  if (info.bytesPerPixel == 1) coverage.reset(new (std::nothrow) uint8_t[size_t{kAtlasWidth} * kAtlasHeight]);
  if (info.bytesPerPixel == 4 || coverage != nullptr) {
    GlyphCacheLockTry held(glyphLock_);
    if (held && font->atlas.Pixels() != nullptr) {
      DrainPendingGlyphs(font);
      const uint8_t* pixels = font->atlas.Pixels();
      if (coverage != nullptr) {
        font->atlas.CopyRows(AtlasRows{0, kAtlasHeight}, coverage.get(), kAtlasWidth, 1);
        pixels = coverage.get();
      }
      const D3D11_SUBRESOURCE_DATA initial{pixels, kAtlasWidth * info.bytesPerPixel, 0};
      if (SUCCEEDED(device->CreateTexture2D(&desc, &initial, &created.texture)) && created.texture != nullptr) {
        created.seen = font->atlas.Version();
      } else {
        created.texture = nullptr;
      }
    }
  }
  coverage.reset();
  if (created.texture == nullptr && FAILED(device->CreateTexture2D(&desc, nullptr, &created.texture))) {
    created.texture = nullptr;
  }
  if (created.texture != nullptr) {
    if (FAILED(device->CreateShaderResourceView(created.texture, nullptr, &created.view))) created.view = nullptr;
    // Tagged like the font textures it stands in for: a view the game made of an atlas of an
    // earlier format is replaced by the current one when bound.
    tags_.Write(created.texture, font);
  }
  const ULONG refsAfter = DeviceRefCount(device);
  created.deviceRefs = refsAfter > refsBefore ? refsAfter - refsBefore : 0;
  device->GetImmediateContext(&created.immediate);
  if (created.immediate != nullptr) created.immediate->Release();  // kept as a name only
  return created;
}

// The atlas of the font's current format on the device; made when `create` and it is missing
// (a failed one only when `retryFailed`).
bool D3d11Atlases::Acquire(GlyphFont* font, ID3D11Device* device, bool retryFailed, AtlasRef11* atlas) noexcept {
  if (font == nullptr || device == nullptr) return false;
  const Format format = CurrentFormat(font);
  {
    ExclusiveLock lock(tableLock_);
    Entry* entry = FindOrAddEntry(device, font);
    if (entry == nullptr) return false;  // the table is full
    Slot& slot = entry->slots[format];
    if (slot.state == SlotState::kReady) {
      atlas->Hold(slot.texture, slot.view, kFormats[format].dxgi);
      return true;
    }
    // Two threads recognising at once: one makes the atlas, the other goes without it this time.
    if (slot.state == SlotState::kCreating || (slot.state == SlotState::kFailed && !retryFailed)) return false;
    slot.state = SlotState::kCreating;
  }

  NewAtlas created = CreateAtlas(font, device, format);
  const bool made = created.texture != nullptr && created.view != nullptr;
  {
    ExclusiveLock lock(tableLock_);
    // A slot being made keeps its entry: DeviceReleased leaves such a device alone.
    Entry* entry = FindEntry(device, font);
    Slot ignored;
    Slot& slot = entry != nullptr ? entry->slots[format] : ignored;
    if (made && entry != nullptr) {
      slot = Slot{SlotState::kReady, created.texture, created.view, created.seen, created.deviceRefs, false};
      entry->immediate = created.immediate;
      atlas->Hold(slot.texture, slot.view, kFormats[format].dxgi);
      ULONG deviceRefs = 0;
      for (const Entry& other : entries_) {
        if (other.device != device) continue;
        for (const Slot& each : other.slots) deviceRefs += each.state == SlotState::kReady ? each.deviceRefs : 0;
      }
      if (deviceRefs > mostDeviceRefs_.load(std::memory_order_relaxed)) mostDeviceRefs_.store(deviceRefs);
      // Creating it may have written queued glyphs that the other atlases have not seen yet.
      NoteOwedLocked();
      created = NewAtlas{};  // the table owns them now
    } else {
      slot.state = SlotState::kFailed;
    }
  }
  const bool held = static_cast<bool>(*atlas);
  Release(created);
  return held;
}

// The font's current atlas on the device as it stands, and the version it holds; never made here.
bool D3d11Atlases::HoldCurrent(GlyphFont* font, ID3D11Device* device, AtlasRef11* atlas, uint32_t* seen) noexcept {
  ExclusiveLock lock(tableLock_);
  const Entry* entry = FindEntry(device, font);
  if (entry == nullptr) return false;
  const Format format = CurrentFormat(font);
  const Slot& slot = entry->slots[format];
  if (slot.state != SlotState::kReady) return false;
  atlas->Hold(slot.texture, slot.view, kFormats[format].dxgi);
  *seen = slot.seen;
  return true;
}

void D3d11Atlases::StoreSeen(ID3D11Texture2D* texture, uint32_t version) noexcept {
  ExclusiveLock lock(tableLock_);
  for (Entry& entry : entries_) {
    for (Slot& slot : entry.slots) {
      if (slot.state == SlotState::kReady && slot.texture == texture) slot.seen = version;
    }
  }
}

// Under the glyph cache lock, so that the CPU atlas versions hold still. Only atlases of their
// font's current format count: the others catch up when their format is asked for again.
void D3d11Atlases::RecountOwed() noexcept {
  ExclusiveLock lock(tableLock_);
  uint32_t owed = 0;
  for (Entry& entry : entries_) {
    if (entry.device == nullptr) continue;
    const Format current = CurrentFormat(entry.font);
    for (uint32_t format = 0; format < kFormatCount; ++format) {
      Slot& slot = entry.slots[format];
      slot.owed = format == current && slot.state == SlotState::kReady && slot.seen != entry.font->atlas.Version();
      owed += slot.owed ? 1 : 0;
    }
  }
  owedAtlases_.store(owed, std::memory_order_release);
}

// True when an atlas of the device whose immediate context this is may lack rows.
bool D3d11Atlases::OwedOn(ID3D11DeviceContext* context) noexcept {
  if (owedAtlases_.load(std::memory_order_acquire) == 0) return false;
  ExclusiveLock lock(tableLock_);
  for (const Entry& entry : entries_) {
    if (entry.device == nullptr || entry.immediate != context) continue;
    for (const Slot& slot : entry.slots) {
      if (slot.owed) return true;
    }
  }
  return false;
}

bool D3d11Atlases::AnyGlyphQueued() const noexcept {
  for (const GlyphFont* font = fonts_.First(); font != nullptr; font = font->next) {
    if (font->cache.HasPending()) return true;
  }
  return false;
}

void D3d11Atlases::Release(NewAtlas& atlas) noexcept {
  if (atlas.view != nullptr) atlas.view->Release();
  if (atlas.texture != nullptr) atlas.texture->Release();
  atlas = NewAtlas{};
}

namespace {

// Sends the rows changed after `seen`: four-byte rows straight from the CPU atlas, one-byte rows
// converted a chunk at a time. Under the glyph cache lock.
bool SendChangedRows(ID3D11DeviceContext* context, const AtlasRef11& atlas, const CpuAtlas& cpu, uint32_t seen) {
  const bool coverageOnly = atlas.Format() != DXGI_FORMAT_B8G8R8A8_UNORM;
  std::unique_ptr<uint8_t[]> converted;
  bool sent = true;
  cpu.ForEachChangedRun(seen, kJoinGap, [&](AtlasRows rows) {
    if (!sent) return;
    if (!coverageOnly) {
      const D3D11_BOX box{0, rows.top, 0, kAtlasWidth, rows.bottom, 1};
      context->UpdateSubresource(atlas.Texture(), 0, &box, cpu.Pixels() + size_t{rows.top} * CpuAtlas::kPitch,
                                 CpuAtlas::kPitch, 0);
      return;
    }
    if (converted == nullptr) converted.reset(new (std::nothrow) uint8_t[size_t{kCoverageChunkRows} * kAtlasWidth]);
    if (converted == nullptr) {
      sent = false;
      return;
    }
    for (uint32_t top = rows.top; top < rows.bottom; top += kCoverageChunkRows) {
      const AtlasRows chunk{top, top + kCoverageChunkRows < rows.bottom ? top + kCoverageChunkRows : rows.bottom};
      cpu.CopyRows(chunk, converted.get(), kAtlasWidth, 1);
      const D3D11_BOX box{0, chunk.top, 0, kAtlasWidth, chunk.bottom, 1};
      context->UpdateSubresource(atlas.Texture(), 0, &box, converted.get(), kAtlasWidth, 0);
    }
  });
  return sent;
}

}  // namespace

void AtlasRef11::Hold(ID3D11Texture2D* texture, ID3D11ShaderResourceView* view, DXGI_FORMAT format) {
  Reset();
  if (texture != nullptr) texture->AddRef();
  if (view != nullptr) view->AddRef();
  texture_ = texture;
  view_ = view;
  format_ = format;
}

void D3d11Atlases::Ensure(GlyphFont* font, ID3D11Device* device) noexcept {
  AtlasRef11 atlas;
  Acquire(font, device, true, &atlas);
  // The font's layout may have changed: an atlas kept from before may now be behind.
  NoteOwed();
}

bool D3d11Atlases::Acquire(GlyphFont* font, ID3D11Device* device, AtlasRef11* atlas) noexcept {
  return Acquire(font, device, false, atlas);
}

void D3d11Atlases::Upload(ID3D11DeviceContext* context) noexcept {
  if (context == nullptr) return;
  if (!AnyGlyphQueued() && !OwedOn(context)) return;
  if (context->GetType() != D3D11_DEVICE_CONTEXT_IMMEDIATE) return;

  GlyphCacheLockTry held(glyphLock_);
  if (!held) return;  // the glyphs wait for a later binding
  ModuleWorkScope ownWork;
  for (GlyphFont* font = fonts_.First(); font != nullptr; font = font->next) DrainPendingGlyphs(font);

  ID3D11Device* device = nullptr;
  context->GetDevice(&device);
  if (device != nullptr) {
    for (GlyphFont* font = fonts_.First(); font != nullptr; font = font->next) {
      AtlasRef11 atlas;
      uint32_t seen = 0;
      const uint32_t version = font->atlas.Version();
      if (!HoldCurrent(font, device, &atlas, &seen) || seen == version) continue;
      if (SendChangedRows(context, atlas, font->atlas, seen)) StoreSeen(atlas.Texture(), version);
    }
  }
  RecountOwed();
  if (device != nullptr) device->Release();
}

void D3d11Atlases::DeviceReleased(ID3D11Device* device, unsigned long remaining) noexcept {
  if (device == nullptr || remaining > mostDeviceRefs_.load(std::memory_order_relaxed)) return;
  NewAtlas released[kMaxEntries * kFormatCount];
  size_t count = 0;
  {
    ExclusiveLock lock(tableLock_);
    ULONG held = 0;
    bool found = false;
    for (const Entry& entry : entries_) {
      if (entry.device != device) continue;
      found = true;
      for (const Slot& slot : entry.slots) {
        if (slot.state == SlotState::kCreating) return;  // its references are not counted yet
        if (slot.state == SlotState::kReady) held += slot.deviceRefs;
      }
    }
    // Anything beyond the atlases' own references is the game's (or a handler's, for a moment).
    if (!found || held != remaining) return;
    for (Entry& entry : entries_) {
      if (entry.device != device) continue;
      for (const Slot& slot : entry.slots) {
        if (slot.state == SlotState::kReady) released[count++] = NewAtlas{slot.texture, slot.view, 0, 0};
      }
      entry = Entry{};
    }
  }
  // Outside the lock: the last of these releases the device, whose Release comes back here.
  for (size_t i = 0; i < count; ++i) Release(released[i]);
}
