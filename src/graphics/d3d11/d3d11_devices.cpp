#include "graphics/d3d11/d3d11_devices.h"

#include "base/srw_lock.h"
#include "graphics/release_notice.h"

namespace {

// The key of the release notice the module keeps on each device it works with.
constexpr GUID kDeviceNoticeKey{0x40EACD6F, 0x9169, 0x44A1, {0xA3, 0x7E, 0xA7, 0x1B, 0xE4, 0x7C, 0xE9, 0xAD}};

}  // namespace

D3d11Devices::D3d11Devices() noexcept { InitializeCriticalSection(&referenceLock_); }

D3d11Devices::~D3d11Devices() { DeleteCriticalSection(&referenceLock_); }

D3d11Devices::ReferenceScope::ReferenceScope(D3d11Devices& devices) noexcept : devices_(devices) {
  EnterCriticalSection(&devices_.referenceLock_);
  ++devices_.depth_;
}

D3d11Devices::ReferenceScope::~ReferenceScope() { devices_.Leave(); }

DeviceRecord11* D3d11Devices::Find(const void* device) const noexcept {
  if (device == nullptr) return nullptr;
  for (const DeviceRecord11& record : records_) {
    if (record.device.load(std::memory_order_acquire) == device) return const_cast<DeviceRecord11*>(&record);
  }
  return nullptr;
}

DeviceRecord11* D3d11Devices::FindByImmediate(const void* context) const noexcept {
  if (context == nullptr) return nullptr;
  for (const DeviceRecord11& record : records_) {
    if (record.immediate.load(std::memory_order_acquire) == context) return const_cast<DeviceRecord11*>(&record);
  }
  return nullptr;
}

DeviceRecord11* D3d11Devices::FindByDeviceOrIdentity(const void* object) const noexcept {
  if (object == nullptr) return nullptr;
  for (const DeviceRecord11& record : records_) {
    if (record.device.load(std::memory_order_acquire) == object ||
        record.identity.load(std::memory_order_acquire) == object) {
      return const_cast<DeviceRecord11*>(&record);
    }
  }
  return nullptr;
}

DeviceRecord11* D3d11Devices::Add(ID3D11Device* device) noexcept {
  if (device == nullptr) return nullptr;
  if (DeviceRecord11* known = Find(device)) return known;
  DeviceRecord11* record = nullptr;
  {
    ExclusiveLock lock(recordLock_);
    if (DeviceRecord11* known = Find(device)) return known;
    for (DeviceRecord11& free : records_) {
      if (free.device.load(std::memory_order_acquire) == nullptr) {
        record = &free;
        record->device.store(device, std::memory_order_release);
        break;
      }
    }
  }
  if (record == nullptr) return nullptr;

  // The game holds the device (a call of its is under way), so these are ordinary questions.
  ID3D11DeviceContext* immediate = nullptr;
  device->GetImmediateContext(&immediate);
  if (immediate != nullptr) {
    record->immediate.store(immediate, std::memory_order_release);
    immediate->Release();
  }
  IUnknown* identity = nullptr;
  if (SUCCEEDED(device->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) && identity != nullptr) {
    record->identity.store(identity, std::memory_order_release);
    identity->Release();
  }
  // Without the notice the record could outlive its device: no record then, and no atlases there.
  const bool watched = AttachReleaseNotice(&DeviceDestroyed, this, device, [device](ReleaseNotice* notice) {
    return SUCCEEDED(device->SetPrivateDataInterface(kDeviceNoticeKey, notice));
  });
  if (!watched) {
    DeviceDestroyed(this, device);
    return nullptr;
  }
  return record;
}

void D3d11Devices::Counted(DeviceRecord11* record, int change) noexcept {
  if (record != nullptr) record->moduleReferences.fetch_add(static_cast<uint32_t>(change), std::memory_order_acq_rel);
}

void D3d11Devices::Released(const void* object, ULONG remaining) noexcept {
  DeviceRecord11* record = FindByDeviceOrIdentity(object);
  if (record == nullptr) return;
  const uint32_t held = record->moduleReferences.load(std::memory_order_acquire);
  // More than the module's share: the game still holds the device, whatever threads do meanwhile.
  if (held == 0 || remaining != held) return;
  record->releaseNoted.store(true, std::memory_order_seq_cst);
  anyReleaseNoted_.store(true, std::memory_order_seq_cst);
  if (!TryEnterCriticalSection(&referenceLock_)) return;  // its holder looks as it leaves
  ++depth_;
  Leave();
}

// Under the lock. Looks at every noted Release before the lock goes; then, once it is gone, looks
// again if a Release was noted meanwhile by a thread that found the lock still held.
void D3d11Devices::Leave() noexcept {
  for (;;) {
    if (depth_ == 1 && anyReleaseNoted_.load(std::memory_order_seq_cst)) CheckNotedReleases();
    const bool outermost = --depth_ == 0;
    LeaveCriticalSection(&referenceLock_);
    if (!outermost) return;
    if (!anyReleaseNoted_.load(std::memory_order_seq_cst) || !TryEnterCriticalSection(&referenceLock_)) return;
    ++depth_;
  }
}

void D3d11Devices::CheckNotedReleases() noexcept {
  ModuleWorkScope ownWork;  // the AddRef and Release below are the module's
  anyReleaseNoted_.store(false, std::memory_order_seq_cst);
  for (DeviceRecord11& record : records_) {
    if (!record.releaseNoted.exchange(false, std::memory_order_acq_rel)) continue;
    ID3D11Device* device = record.device.load(std::memory_order_acquire);
    const uint32_t held = record.moduleReferences.load(std::memory_order_acquire);
    if (device == nullptr || held == 0) continue;
    // The module's share cannot change while the lock is held; the count is read in one step.
    device->AddRef();
    if (device->Release() == held) ReleaseAtlases(record);
  }
}

void D3d11Devices::ReleaseAtlases(DeviceRecord11& record) noexcept {
  IUnknown* held[kFontsPerDevice11 * kAtlasFormats11 * 2];
  size_t count = 0;
  record.fonts.ForEach([&](GlyphFont*, FontAtlases11& atlases) {
    for (AtlasTexture11& atlas : atlases.formats) {
      if (atlas.state.load(std::memory_order_acquire) != AtlasTexture11::State::kReady) continue;
      held[count++] = atlas.view;
      held[count++] = atlas.texture;
      atlas.state.store(AtlasTexture11::State::kEmpty, std::memory_order_release);
      atlas.texture = nullptr;
      atlas.view = nullptr;
      atlas.seen.store(0, std::memory_order_release);
    }
  });
  record.moduleReferences.store(0, std::memory_order_release);
  // The last of these destroys the device, and its notice forgets the record: nothing of the
  // record is touched after them.
  for (size_t i = 0; i < count; ++i) held[i]->Release();
}

void D3d11Devices::DeviceDestroyed(void* self, const void* device) noexcept {
  auto& devices = *static_cast<D3d11Devices*>(self);
  ExclusiveLock lock(devices.recordLock_);
  for (DeviceRecord11& record : devices.records_) {
    if (record.device.load(std::memory_order_acquire) != device) continue;
    record.identity.store(nullptr, std::memory_order_release);
    record.immediate.store(nullptr, std::memory_order_release);
    record.moduleReferences.store(0, std::memory_order_release);
    record.releaseNoted.store(false, std::memory_order_release);
    record.fonts.ForEach([](GlyphFont*, FontAtlases11& atlases) {
      for (AtlasTexture11& atlas : atlases.formats) {
        atlas.state.store(AtlasTexture11::State::kEmpty, std::memory_order_release);
        atlas.texture = nullptr;
        atlas.view = nullptr;
        atlas.seen.store(0, std::memory_order_release);
        atlas.updates = GlyphCellUpdates{};
      }
    });
    record.fonts.Forget();
    record.device.store(nullptr, std::memory_order_release);
  }
}
