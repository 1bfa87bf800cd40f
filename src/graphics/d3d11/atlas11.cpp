#include "graphics/d3d11/atlas11.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <new>

#include "base/srw_lock.h"
#include "glyphs/glyph_cache_lock.h"
#include "graphics/d3d11/d3d11_handlers.h"
#include "graphics/graphics_context.h"
#include "graphics/module_work.h"

namespace {

// (device, font) pairs that hold atlases at once. A device's entries go when the game lets go of
// the device, so this bounds only devices alive together.
constexpr size_t kMaxEntries = 16;
// Changed rows closer than this are sent together.
constexpr uint32_t kJoinGap = 32;
// One-byte atlases receive their rows through a buffer of this many converted rows (512 KiB).
constexpr uint32_t kCoverageChunkRows = 256;

enum AtlasFormat11 : uint32_t { kBgra, kR8, kA8, kFormatCount };

struct FormatInfo {
  DXGI_FORMAT dxgi;
  uint32_t bytesPerPixel;
};
constexpr FormatInfo kFormats[kFormatCount] = {
    {DXGI_FORMAT_B8G8R8A8_UNORM, 4},
    {DXGI_FORMAT_R8_UNORM, 1},
    {DXGI_FORMAT_A8_UNORM, 1},
};

enum class SlotState : uint8_t { kEmpty, kCreating, kReady, kFailed };

// One atlas texture of one font on one device, in one format.
struct Slot {
  SlotState state = SlotState::kEmpty;
  ID3D11Texture2D* texture = nullptr;
  ID3D11ShaderResourceView* view = nullptr;
  uint32_t seen = 0;      // the CPU atlas version the texture holds
  ULONG deviceRefs = 0;   // references to the device that the texture and view hold
  bool owed = false;      // may lack rows (set whenever in doubt; cleared by a recount)
};

struct Entry {
  ID3D11Device* device = nullptr;  // the key only: never called through from here
  // The device's immediate context, where its atlases are uploaded; also only compared. It lives
  // as long as the device, which the entry's atlases keep alive.
  ID3D11DeviceContext* immediate = nullptr;
  GlyphFont* font = nullptr;
  Slot slots[kFormatCount];
};

// Guards the table. Held only for short bookkeeping: never across a call into the runtime that
// can come back into the module (AddRef excepted), so a Release that runs DeviceReleased11 never
// finds it held by its own thread.
SRWLOCK g_tableLock = SRWLOCK_INIT;
Entry g_entries[kMaxEntries];
// Non-zero while some atlas of a current format may lack rows; recounted by every upload. Lets a
// binding skip all upload work when nothing is queued and nothing is owed, without a look at the
// table; the table's own flags then say whether it is this context's device that is owed.
std::atomic<uint32_t> g_owedAtlases{0};
// The most device references a device's atlases have held: a Release that leaves more cannot be
// the game letting go.
std::atomic<ULONG> g_mostDeviceRefs{0};


AtlasFormat11 CurrentFormat(const GlyphFont* font) {
  switch (font->textureFormat.load(std::memory_order_acquire)) {
    case 61:
      return kR8;
    case 50:
      return kA8;
    default:
      return kBgra;
  }
}

// Under the table lock.
Entry* FindEntry(ID3D11Device* device, GlyphFont* font) {
  for (Entry& entry : g_entries) {
    if (entry.device == device && entry.font == font) return &entry;
  }
  return nullptr;
}

Entry* FindOrAddEntry(ID3D11Device* device, GlyphFont* font) {
  if (Entry* entry = FindEntry(device, font)) return entry;
  for (Entry& entry : g_entries) {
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
void NoteOwedLocked() {
  for (Entry& entry : g_entries) {
    for (Slot& slot : entry.slots) slot.owed = slot.state == SlotState::kReady;
  }
  g_owedAtlases.store(1, std::memory_order_release);
}

void NoteOwed() {
  ExclusiveLock lock(g_tableLock);
  NoteOwedLocked();
}

ULONG DeviceRefCount(ID3D11Device* device) {
  device->AddRef();
  return device->Release();
}

struct NewAtlas {
  ID3D11Texture2D* texture = nullptr;
  ID3D11ShaderResourceView* view = nullptr;
  uint32_t seen = 0;
  ULONG deviceRefs = 0;
  ID3D11DeviceContext* immediate = nullptr;  // not held
};

// Makes the texture and its view. With the glyph cache lock to be had, queued glyphs are written
// first and the texture starts as the whole CPU atlas; otherwise it starts empty, owed every row,
// and the next upload on the device fills it.
NewAtlas CreateAtlas(GlyphFont* font, ID3D11Device* device, AtlasFormat11 format) {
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
  const GraphicsContext& graphics = Graphics();
  if (graphics.glyphLock != nullptr && (info.bytesPerPixel == 4 || coverage != nullptr)) {
    GlyphCacheLockTry held(*graphics.glyphLock);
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
    WriteFontTag11(created.texture, font);
  }
  const ULONG refsAfter = DeviceRefCount(device);
  created.deviceRefs = refsAfter > refsBefore ? refsAfter - refsBefore : 0;
  device->GetImmediateContext(&created.immediate);
  if (created.immediate != nullptr) created.immediate->Release();  // kept as a name only
  return created;
}

void Release(NewAtlas& atlas) {
  if (atlas.view != nullptr) atlas.view->Release();
  if (atlas.texture != nullptr) atlas.texture->Release();
  atlas = NewAtlas{};
}

// The atlas of the font's current format on the device; made when `create` and it is missing
// (a failed one only when `retryFailed`).
bool Acquire(GlyphFont* font, ID3D11Device* device, bool retryFailed, AtlasRef11* atlas) {
  if (font == nullptr || device == nullptr) return false;
  const AtlasFormat11 format = CurrentFormat(font);
  {
    ExclusiveLock lock(g_tableLock);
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
    ExclusiveLock lock(g_tableLock);
    // A slot being made keeps its entry: DeviceReleased11 leaves such a device alone.
    Entry* entry = FindEntry(device, font);
    Slot ignored;
    Slot& slot = entry != nullptr ? entry->slots[format] : ignored;
    if (made && entry != nullptr) {
      slot = Slot{SlotState::kReady, created.texture, created.view, created.seen, created.deviceRefs, false};
      entry->immediate = created.immediate;
      atlas->Hold(slot.texture, slot.view, kFormats[format].dxgi);
      ULONG deviceRefs = 0;
      for (const Entry& other : g_entries) {
        if (other.device != device) continue;
        for (const Slot& each : other.slots) deviceRefs += each.state == SlotState::kReady ? each.deviceRefs : 0;
      }
      if (deviceRefs > g_mostDeviceRefs.load(std::memory_order_relaxed)) g_mostDeviceRefs.store(deviceRefs);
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
bool HoldCurrent(GlyphFont* font, ID3D11Device* device, AtlasRef11* atlas, uint32_t* seen) {
  ExclusiveLock lock(g_tableLock);
  const Entry* entry = FindEntry(device, font);
  if (entry == nullptr) return false;
  const AtlasFormat11 format = CurrentFormat(font);
  const Slot& slot = entry->slots[format];
  if (slot.state != SlotState::kReady) return false;
  atlas->Hold(slot.texture, slot.view, kFormats[format].dxgi);
  *seen = slot.seen;
  return true;
}

void StoreSeen(ID3D11Texture2D* texture, uint32_t version) {
  ExclusiveLock lock(g_tableLock);
  for (Entry& entry : g_entries) {
    for (Slot& slot : entry.slots) {
      if (slot.state == SlotState::kReady && slot.texture == texture) slot.seen = version;
    }
  }
}

// Under the glyph cache lock, so that the CPU atlas versions hold still. Only atlases of their
// font's current format count: the others catch up when their format is asked for again.
void RecountOwed() {
  ExclusiveLock lock(g_tableLock);
  uint32_t owed = 0;
  for (Entry& entry : g_entries) {
    if (entry.device == nullptr) continue;
    const AtlasFormat11 current = CurrentFormat(entry.font);
    for (uint32_t format = 0; format < kFormatCount; ++format) {
      Slot& slot = entry.slots[format];
      slot.owed = format == current && slot.state == SlotState::kReady && slot.seen != entry.font->atlas.Version();
      owed += slot.owed ? 1 : 0;
    }
  }
  g_owedAtlases.store(owed, std::memory_order_release);
}

// True when an atlas of the device whose immediate context this is may lack rows.
bool OwedOn(ID3D11DeviceContext* context) {
  if (g_owedAtlases.load(std::memory_order_acquire) == 0) return false;
  ExclusiveLock lock(g_tableLock);
  for (const Entry& entry : g_entries) {
    if (entry.device == nullptr || entry.immediate != context) continue;
    for (const Slot& slot : entry.slots) {
      if (slot.owed) return true;
    }
  }
  return false;
}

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

bool AnyGlyphQueued(const FontList& fonts) {
  for (const GlyphFont* font = fonts.First(); font != nullptr; font = font->next) {
    if (font->cache.HasPending()) return true;
  }
  return false;
}

}  // namespace

uint32_t TextureFormatCode11(DXGI_FORMAT format) {
  switch (format) {
    case DXGI_FORMAT_R8_UNORM:
      return 61;
    case DXGI_FORMAT_A8_UNORM:
      return 50;
    default:
      return 21;
  }
}

void AtlasRef11::Hold(ID3D11Texture2D* texture, ID3D11ShaderResourceView* view, DXGI_FORMAT format) {
  Reset();
  if (texture != nullptr) texture->AddRef();
  if (view != nullptr) view->AddRef();
  texture_ = texture;
  view_ = view;
  format_ = format;
}

void EnsureAtlas11(GlyphFont* font, ID3D11Device* device) {
  AtlasRef11 atlas;
  Acquire(font, device, true, &atlas);
  // The font's format may have changed: an atlas kept from before may now be behind.
  NoteOwed();
}

bool AcquireAtlas11(GlyphFont* font, ID3D11Device* device, AtlasRef11* atlas) {
  return Acquire(font, device, false, atlas);
}

void UploadAtlases11(ID3D11DeviceContext* context) {
  const GraphicsContext& graphics = Graphics();
  if (context == nullptr || graphics.glyphLock == nullptr || graphics.fonts == nullptr) return;
  if (!AnyGlyphQueued(*graphics.fonts) && !OwedOn(context)) return;
  if (context->GetType() != D3D11_DEVICE_CONTEXT_IMMEDIATE) return;

  GlyphCacheLockTry held(*graphics.glyphLock);
  if (!held) return;  // the glyphs wait for a later binding
  ModuleWorkScope ownWork;
  for (GlyphFont* font = graphics.fonts->First(); font != nullptr; font = font->next) DrainPendingGlyphs(font);

  ID3D11Device* device = nullptr;
  context->GetDevice(&device);
  if (device != nullptr) {
    for (GlyphFont* font = graphics.fonts->First(); font != nullptr; font = font->next) {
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

void DeviceReleased11(ID3D11Device* device, unsigned long remaining) {
  if (device == nullptr || remaining > g_mostDeviceRefs.load(std::memory_order_relaxed)) return;
  NewAtlas released[kMaxEntries * kFormatCount];
  size_t count = 0;
  {
    ExclusiveLock lock(g_tableLock);
    ULONG held = 0;
    bool found = false;
    for (const Entry& entry : g_entries) {
      if (entry.device != device) continue;
      found = true;
      for (const Slot& slot : entry.slots) {
        if (slot.state == SlotState::kCreating) return;  // its references are not counted yet
        if (slot.state == SlotState::kReady) held += slot.deviceRefs;
      }
    }
    // Anything beyond the atlases' own references is the game's (or a handler's, for a moment).
    if (!found || held != remaining) return;
    for (Entry& entry : g_entries) {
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
