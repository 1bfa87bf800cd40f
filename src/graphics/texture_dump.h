// The texture dump, for modders: when a folder "QX_Dump" exists beside the module at start-up,
// every texture level the module keys (wherever it would look for a replacement file) is written
// once into it as "%08Xh.dds": a 128-byte DDS header, then the level's texels exactly as the module
// keyed them, before any replacement. Edited and put beside the module, the file is the level's
// replacement file. The module's own atlases and the game's font textures are not dumped.
//
// The game's thread never waits on the disk: it copies the texels into a bounded queue and goes on;
// a writer thread writes the files. Every copy counts against the queue's budget until its file is
// written, the one in the writer's hands included; when the budget is spent the texture is dropped
// (and dumped when the game hands it over again) and counted. A key already on disk, from this run
// or an earlier one, is never written again. A texture whose contents change at every upload (a
// video, a dynamic texture) is written for its first few contents only, per image of the runtime's
// object. The dump ends when the disk would keep less than 1 GiB free, or is full: a line in
// "QX_Dump_stopped.txt" says why, and whatever was queued is let go.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "graphics/texture_object_id.h"
#include "textures/dds_header.h"

class TextureDump {
 public:
  static constexpr size_t kQueueBytes = size_t{64} << 20;  // texels copied and not yet on disk, at most
  static constexpr uint32_t kContentsPerImage = 8;         // distinct contents written per object image
  static constexpr uint64_t kMinimumFreeBytes = uint64_t{1} << 30;  // the disk keeps at least this

  // The bytes the caller may still write to the disk that holds `folder`, or UINT64_MAX when the
  // system cannot say.
  using FreeSpaceQuery = uint64_t (*)(const char* folder);
  static uint64_t DiskFreeBytes(const char* folder) noexcept;

  explicit TextureDump(FreeSpaceQuery freeSpace = &DiskFreeBytes) noexcept : freeSpace_(freeSpace) {}
  TextureDump(const TextureDump&) = delete;
  TextureDump& operator=(const TextureDump&) = delete;

  // Dumps into `folder` if that folder exists now (the keys already in it are remembered).
  bool Start(const char* folder) noexcept;
  bool Active() const noexcept { return active_.load(std::memory_order_acquire); }

  // From a game thread, with the level's texels (dataSize bytes of `data`, read as far as readable).
  void Offer(uint32_t key, const TextureObjectId& object, const TextureLevelFormat& level, const void* data) noexcept;

  uint32_t Dropped() const noexcept { return dropped_.load(); }
  uint32_t Written() const noexcept { return written_.load(); }
  // Texel bytes copied and not yet written (or let go).
  size_t QueuedBytes() const noexcept;

 private:
  struct Item {
    uint32_t key;
    TextureLevelFormat level;
    std::vector<uint8_t> texels;
  };
  // What was written of one image of a runtime object, and the shape it had: a level of another
  // shape under the same identity is another object's (the address or name was used again).
  struct ImageRecord {
    TextureApi api;
    uint32_t format;
    uint32_t width;
    uint32_t height;
    uint32_t contents;
  };
  struct ObjectKey {
    uintptr_t object;
    uint32_t group;
    uint32_t image;
    bool operator==(const ObjectKey& other) const noexcept {
      return object == other.object && group == other.group && image == other.image;
    }
  };
  struct ObjectKeyHash {
    size_t operator()(const ObjectKey& key) const noexcept {
      return key.object * 0x9E3779B1u ^ (size_t{key.group} << 16) ^ key.image;
    }
  };

  static DWORD WINAPI ThreadMain(void* self);
  void Run() noexcept;
  // Counts a new content of the object's image; false when the image had its share. Under lock_.
  bool CountContent(const TextureObjectId& object, const TextureLevelFormat& level);
  void UncountContent(const TextureObjectId& object) noexcept;
  enum class WriteResult { kWritten, kSkipped, kDiskFull, kLowOnSpace };
  WriteResult Write(const Item& item) noexcept;
  void Stop(const char* why) noexcept;

  const FreeSpaceQuery freeSpace_;
  std::atomic<bool> active_{false};
  char folder_[MAX_PATH] = {};
  HANDLE wake_ = nullptr;
  // Guards known_, images_, queue_ and reservedBytes_; never held around the disk.
  mutable SRWLOCK lock_ = SRWLOCK_INIT;
  std::unordered_set<uint32_t> known_;  // keys queued or on disk
  std::unordered_map<ObjectKey, ImageRecord, ObjectKeyHash> images_;
  std::deque<Item> queue_;
  size_t reservedBytes_ = 0;  // every copy made or being made and not yet written or let go
  std::atomic<uint32_t> dropped_{0};
  std::atomic<uint32_t> written_{0};
};
