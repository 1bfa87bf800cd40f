// The Direct3D 11 devices the module works with, and what it holds on each: the atlas textures and
// views of every font, in each format asked for.
//
// Every device child holds one reference to its device while it lives; so do the module's atlas
// textures and views. The module counts the references its live objects hold by that contract as
// it creates and releases them (it never measures them), so that a Release of the device that
// leaves exactly that many may be the game letting go. Whether it is, is read under the reference
// lock, which every change of what the module holds of a device takes: with the module's share
// frozen, an AddRef and a Release of its own return the exact count, and nothing beyond the
// module's share means the game holds nothing (no device, no child, no swap chain). The atlases
// are then released, and the device goes with the last of them. A Release never waits for the
// lock: when another thread holds it, the Release is noted on the device and whoever holds the
// lock looks as it leaves. Other threads may add and release references all the while: a
// reference the game holds makes the count larger than the module's share, whenever it is read.
//
// All of a device's interfaces share one count, and a reference let go through any of them must
// be seen: the device's own Release and its identity object's (the IUnknown the device answers
// for: IDXGIDevice, which a swap chain holds) are both hooked.
//
// A record is forgotten when its device is destroyed (a release notice on the device says so), so
// a device made later at the same address starts afresh.
#pragma once
#include <windows.h>
#include <d3d11.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "glyphs/glyph_cell_updates.h"
#include "graphics/module_work.h"
#include "graphics/per_font.h"

enum class AtlasFormat11 : uint32_t { kBgra, kR8, kA8 };
constexpr size_t kAtlasFormats11 = 3;

// One atlas texture with its view, on one device, for one font, in one format.
struct AtlasTexture11 {
  enum class State : uint8_t { kEmpty, kReady, kFailed };
  // kReady is published after texture and view are written; both then stay until the device's
  // atlases are released.
  std::atomic<State> state{State::kEmpty};
  ID3D11Texture2D* texture = nullptr;
  ID3D11ShaderResourceView* view = nullptr;
  // The glyph cache version the texture holds (0: nothing yet, its storage undefined). Written only
  // by uploads, which run on the device's immediate context's thread; read by anyone.
  std::atomic<uint32_t> seen{0};
  // The uploads' buffer of collected cells.
  GlyphCellUpdates updates;
};

// A font's atlases on one device, one per format; a device holds those of a few fonts.
constexpr size_t kFontsPerDevice11 = 4;
struct FontAtlases11 {
  AtlasTexture11 formats[kAtlasFormats11];
};

struct DeviceRecord11 {
  std::atomic<ID3D11Device*> device{nullptr};
  // Compared only, never called through from here: the object whose Release every interface's
  // Release ends in, and the context uploads go through.
  std::atomic<IUnknown*> identity{nullptr};
  std::atomic<ID3D11DeviceContext*> immediate{nullptr};
  // References to the device that the module's live objects hold (two per atlas: texture, view).
  std::atomic<uint32_t> moduleReferences{0};
  // A Release left exactly the module's share while the reference lock was busy.
  std::atomic<bool> releaseNoted{false};
  PerFont<FontAtlases11, kFontsPerDevice11> fonts;

  // The font's atlases here; made when `add` (null when every entry belongs to another font).
  FontAtlases11* AtlasesOf(GlyphFont* font, bool add) noexcept { return add ? fonts.FindOrAdd(font) : fonts.Find(font); }
};

class D3d11Devices {
 public:
  static constexpr size_t kMaxDevices = 8;

  D3d11Devices() noexcept;
  ~D3d11Devices();
  D3d11Devices(const D3d11Devices&) = delete;
  D3d11Devices& operator=(const D3d11Devices&) = delete;

  // Held while the module changes what it holds of any device: creating or releasing atlas
  // textures and views, or holding a device reference for a moment (GetDevice, GetResource of a
  // view whose texture the game let go, GetImmediateContext). Its thread's calls pass the module's
  // handlers straight (module work), so its own Releases are never taken for the game's.
  // Recursive; only the module's own work waits for it.
  class ReferenceScope {
   public:
    explicit ReferenceScope(D3d11Devices& devices) noexcept;
    ~ReferenceScope();
    ReferenceScope(const ReferenceScope&) = delete;
    ReferenceScope& operator=(const ReferenceScope&) = delete;

   private:
    D3d11Devices& devices_;
    ModuleWorkScope ownWork_;
  };

  // The device's record, made if it has none (its immediate context and identity object asked of
  // it), with a release notice on it. Null when every record is taken. Under a ReferenceScope.
  DeviceRecord11* Add(ID3D11Device* device) noexcept;
  // The record of a device, or of the device whose immediate context or identity object this is;
  // null when there is none. No lock, no call.
  DeviceRecord11* Find(const void* device) const noexcept;
  DeviceRecord11* FindByImmediate(const void* context) const noexcept;
  DeviceRecord11* FindByDeviceOrIdentity(const void* object) const noexcept;

  // The module made (+) or let go of (-) one of its own references to the record's device. Under a
  // ReferenceScope, after the creation or the release.
  void Counted(DeviceRecord11* record, int change) noexcept;

  // After a hooked Release of `object` (a device or its identity object) that left `remaining`:
  // when that may be the game letting go, checks, and releases the device's atlases if so. Compares
  // the pointer only: the object may be gone.
  void Released(const void* object, ULONG remaining) noexcept;

  // Calls visit(DeviceRecord11&) for every record in use.
  template <typename Visit>
  void ForEach(Visit visit) {
    for (DeviceRecord11& record : records_) {
      if (record.device.load(std::memory_order_acquire) != nullptr) visit(record);
    }
  }

 private:
  static void DeviceDestroyed(void* self, const void* device) noexcept;

  void Leave() noexcept;
  void CheckNotedReleases() noexcept;
  void ReleaseAtlases(DeviceRecord11& record) noexcept;

  CRITICAL_SECTION referenceLock_;
  uint32_t depth_ = 0;  // the holder's nesting, under the lock
  std::atomic<bool> anyReleaseNoted_{false};
  // Claims and resets of records; never held across a call into the runtime.
  SRWLOCK recordLock_ = SRWLOCK_INIT;
  DeviceRecord11 records_[kMaxDevices];
};
