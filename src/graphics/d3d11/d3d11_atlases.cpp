#include "graphics/d3d11/d3d11_atlases.h"

#include <algorithm>
#include <memory>
#include <new>

#include "glyphs/glyph_cache_lock.h"
#include "glyphs/glyph_cell_updates.h"
#include "glyphs/glyph_font.h"
#include "graphics/d3d11/d3d11_font_tags.h"
#include "graphics/module_work.h"

namespace {

// The most a painting buffer holds: 32 rows of a four-byte atlas, 128 of a one-byte one, or as
// many cells of a row as fit.
constexpr uint32_t kPaintBytes = 256 * 1024;

struct FormatInfo {
  DXGI_FORMAT dxgi;
  uint32_t bytesPerPixel;
};
// Indexed by AtlasFormat11.
constexpr FormatInfo kFormats[kAtlasFormats11] = {
    {DXGI_FORMAT_B8G8R8A8_UNORM, 4},
    {DXGI_FORMAT_R8_UNORM, 1},
    {DXGI_FORMAT_A8_UNORM, 1},
};

const FormatInfo& InfoOf(AtlasFormat11 format) { return kFormats[static_cast<uint32_t>(format)]; }

void SendBox(ID3D11DeviceContext* context, ID3D11Texture2D* texture, const AtlasBox& area, const uint8_t* pixels,
             uint32_t pitch) {
  const D3D11_BOX box{area.left, area.top, 0, area.right, area.bottom, 1};
  context->UpdateSubresource(texture, 0, &box, pixels, pitch, 0);
}

}  // namespace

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

void AtlasRef11::Hold(const AtlasObjects11& atlas) {
  Reset();
  if (atlas.texture != nullptr) atlas.texture->AddRef();
  if (atlas.view != nullptr) atlas.view->AddRef();
  atlas_ = atlas;
}

void AtlasRef11::Reset() {
  if (atlas_.view != nullptr) atlas_.view->Release();
  if (atlas_.texture != nullptr) atlas_.texture->Release();
  atlas_ = AtlasObjects11{nullptr, nullptr, DXGI_FORMAT_UNKNOWN};
}

AtlasFormat11 D3d11Atlases::CurrentFormat(const GlyphFont* font) const noexcept {
  switch (LayoutOf(font)) {
    case AtlasLayout::kRedCoverage:
      return AtlasFormat11::kR8;
    case AtlasLayout::kCoverage:
      return AtlasFormat11::kA8;
    default:
      return AtlasFormat11::kBgra;
  }
}

void D3d11Atlases::NoteLayout(GlyphFont* font, AtlasLayout layout) noexcept {
  if (LayoutOf(font) == layout) return;
  layouts_.Note(font, layout);
  // Another atlas stands in from now on, and it may be behind.
  epoch_.fetch_add(1, std::memory_order_acq_rel);
}

// Under the reference scope: the module's share of the device's references changes here.
bool D3d11Atlases::Create(DeviceRecord11& record, GlyphFont* font, AtlasFormat11 format,
                          AtlasTexture11& atlas) noexcept {
  ID3D11Device* device = record.device.load(std::memory_order_acquire);
  if (device == nullptr) return false;
  D3D11_TEXTURE2D_DESC desc{};
  desc.Width = kAtlasWidth;
  desc.Height = kAtlasHeight;
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  desc.Format = InfoOf(format).dxgi;
  desc.SampleDesc.Count = 1;
  desc.Usage = D3D11_USAGE_DEFAULT;
  desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
  // No initial data: the first upload paints it band by band, so no 32 MiB copy is ever made.
  ID3D11Texture2D* texture = nullptr;
  if (FAILED(device->CreateTexture2D(&desc, nullptr, &texture)) || texture == nullptr) return false;
  devices_.Counted(&record, +1);
  ID3D11ShaderResourceView* view = nullptr;
  if (FAILED(device->CreateShaderResourceView(texture, nullptr, &view)) || view == nullptr) {
    texture->Release();
    devices_.Counted(&record, -1);
    return false;
  }
  devices_.Counted(&record, +1);
  // Tagged like the font textures it stands in for: a view the game makes of it, or binds again,
  // shows the atlas of the font's current layout.
  tags_.Write(texture, font);
  atlas.texture = texture;
  atlas.view = view;
  atlas.seen.store(0, std::memory_order_release);
  atlas.state.store(AtlasTexture11::State::kReady, std::memory_order_release);
  epoch_.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

bool D3d11Atlases::Find(GlyphFont* font, ID3D11Device* device, bool retryFailed, AtlasObjects11* found) noexcept {
  if (font == nullptr || device == nullptr) return false;
  const AtlasFormat11 format = CurrentFormat(font);
  const auto ready = [&](AtlasTexture11& atlas) {
    if (atlas.state.load(std::memory_order_acquire) != AtlasTexture11::State::kReady) return false;
    *found = AtlasObjects11{atlas.texture, atlas.view, InfoOf(format).dxgi};
    return true;
  };
  if (DeviceRecord11* record = devices_.Find(device)) {
    FontAtlases11* atlases = record->AtlasesOf(font, false);
    if (atlases != nullptr && ready(atlases->formats[static_cast<uint32_t>(format)])) return true;
  }
  // Made one at a time: a second thread asking meanwhile finds the first one's.
  D3d11Devices::ReferenceScope scope(devices_);
  DeviceRecord11* record = devices_.Add(device);
  FontAtlases11* atlases = record != nullptr ? record->AtlasesOf(font, true) : nullptr;
  if (atlases == nullptr) return false;
  AtlasTexture11& atlas = atlases->formats[static_cast<uint32_t>(format)];
  if (ready(atlas)) return true;
  if (atlas.state.load(std::memory_order_acquire) == AtlasTexture11::State::kFailed && !retryFailed) return false;
  if (!Create(*record, font, format, atlas)) {
    atlas.state.store(AtlasTexture11::State::kFailed, std::memory_order_release);
    return false;
  }
  return ready(atlas);
}

void D3d11Atlases::Ensure(GlyphFont* font, ID3D11Device* device) noexcept {
  AtlasObjects11 atlas{};
  Find(font, device, true, &atlas);
}

bool D3d11Atlases::Find(GlyphFont* font, ID3D11Device* device, AtlasObjects11* atlas) noexcept {
  return Find(font, device, false, atlas);
}

bool D3d11Atlases::Acquire(GlyphFont* font, ID3D11Device* device, AtlasRef11* held) noexcept {
  AtlasObjects11 atlas{};
  if (!Find(font, device, false, &atlas)) return false;
  held->Hold(atlas);
  return true;
}

uint32_t D3d11Atlases::SeenVersion(GlyphFont* font, ID3D11Device* device) const noexcept {
  DeviceRecord11* record = devices_.Find(device);
  FontAtlases11* atlases = record != nullptr ? record->AtlasesOf(font, false) : nullptr;
  if (atlases == nullptr) return 0;
  const AtlasTexture11& atlas = atlases->formats[static_cast<uint32_t>(CurrentFormat(font))];
  if (atlas.state.load(std::memory_order_acquire) != AtlasTexture11::State::kReady) return 0;
  return atlas.seen.load(std::memory_order_acquire);
}

void D3d11Atlases::UploadOwed(ID3D11DeviceContext* context) noexcept {
  // Deferred contexts hold commands that may never run: only the immediate context uploads.
  if (DeviceRecord11* record = devices_.FindByImmediate(context)) {
    for (GlyphFont* font = fonts_.First(); font != nullptr; font = font->next) {
      FontAtlases11* atlases = record->AtlasesOf(font, false);
      if (atlases == nullptr) continue;
      const AtlasFormat11 format = CurrentFormat(font);
      AtlasTexture11& atlas = atlases->formats[static_cast<uint32_t>(format)];
      if (atlas.state.load(std::memory_order_acquire) == AtlasTexture11::State::kReady) {
        BringUpToDate(context, *font, format, atlas);
      }
    }
  }
  Settle();
}

// Whether every current atlas on every device is up to date; if so, bindings skip all of this until
// a version or the epoch moves. The mark is read before the atlases are looked at: an atlas made,
// or a glyph cached, meanwhile moves the mark past the one stored.
void D3d11Atlases::Settle() noexcept {
  const uint32_t mark = SettledMark();
  bool settled = true;
  for (GlyphFont* font = fonts_.First(); font != nullptr && settled; font = font->next) {
    const uint32_t version = font->cache.Version();
    const uint32_t format = static_cast<uint32_t>(CurrentFormat(font));
    devices_.ForEach([&](DeviceRecord11& record) {
      FontAtlases11* atlases = record.AtlasesOf(font, false);
      if (atlases == nullptr) return;
      const AtlasTexture11& atlas = atlases->formats[format];
      if (atlas.state.load(std::memory_order_acquire) == AtlasTexture11::State::kReady &&
          atlas.seen.load(std::memory_order_acquire) != version) {
        settled = false;
      }
    });
  }
  if (settled) settled_.store(mark, std::memory_order_release);
}

// On the device's immediate context's thread. The lock is held only while the changes are
// collected: a label laid out meanwhile finds its glyphs.
void D3d11Atlases::BringUpToDate(ID3D11DeviceContext* context, const GlyphFont& font, AtlasFormat11 format,
                                 AtlasTexture11& atlas) noexcept {
  const uint32_t seen = atlas.seen.load(std::memory_order_acquire);
  if (seen == font.cache.Version()) return;
  {
    GlyphCacheLockTry held(glyphLock_);
    if (!held || !atlas.updates.Collect(font.cache, seen)) return;  // the cells stay owed
  }
  ModuleWorkScope ownWork;
  const uint32_t bytesPerPixel = InfoOf(format).bytesPerPixel;
  const uint32_t cellWidth = font.sheet.CellWidth();
  const uint32_t cellHeight = font.sheet.CellHeight();
  const uint32_t rowBytes = kAtlasWidth * bytesPerPixel;
  const uint32_t cellBytes = cellWidth * cellHeight * bytesPerPixel;
  // A new texture takes whole bands; one behind takes runs of neighbouring cells.
  const size_t bufferBytes =
      seen == 0 ? kPaintBytes
                : std::max<size_t>(cellBytes, std::min<size_t>(kPaintBytes, atlas.updates.Count() * size_t{cellBytes}));
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bufferBytes]);
  if (buffer == nullptr) return;
  if (seen == 0) {
    const uint32_t bandRows = kPaintBytes / rowBytes;
    for (uint32_t top = 0; top < kAtlasHeight; top += bandRows) {
      const AtlasBox band{0, top, kAtlasWidth, std::min(top + bandRows, kAtlasHeight)};
      PaintAtlasArea(font.sheet, atlas.updates.begin(), atlas.updates.Count(), band, buffer.get(),
                     static_cast<int32_t>(rowBytes), bytesPerPixel);
      SendBox(context, atlas.texture, band, buffer.get(), rowBytes);
    }
  } else {
    const uint32_t maxCells = std::max<uint32_t>(static_cast<uint32_t>(bufferBytes / cellBytes), 1);
    atlas.updates.ForEachRun(cellWidth, cellHeight, maxCells,
                             [&](AtlasBox box, const GlyphCellSnapshot* cells, size_t count) {
                               const uint32_t pitch = box.Width() * bytesPerPixel;
                               PaintAtlasArea(font.sheet, cells, count, box, buffer.get(),
                                              static_cast<int32_t>(pitch), bytesPerPixel);
                               SendBox(context, atlas.texture, box, buffer.get(), pitch);
                             });
  }
  atlas.seen.store(atlas.updates.Version(), std::memory_order_release);
}
