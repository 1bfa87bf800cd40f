// The replacement texture files beside the module, known without asking the disk at every upload.
//
// The folder's "%08Xh.dds" files are listed once at start, into a set of keys, and listed again
// whenever the folder changes: a watcher thread of its own sleeps on a change notification of the
// folder. An upload whose key has no file costs a lookup in that set and touches no file, so a
// game that refills a dynamic texture every frame pays no system call for it. A file's texels are
// read once, when its key is first applied, and kept until the listing shows the file changed
// (within a budget: past it, a file is read at each use as before).
//
// What a replacement does is exactly ApplyReplacementFile's: an empty file is no file, at most
// `size` bytes from offset 128 go over the data, a short file replaces only what it has, a
// 128-byte file replaces nothing (but counts as a file), and a path that does not fit the call
// site's capacity is not looked for.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/worker_thread.h"

class ReplacementFiles {
 public:
  static constexpr size_t kCacheBytes = size_t{32} << 20;  // texels kept in memory, at most
  // A file written this recently is read again at its next use even when its listed size and
  // time look the same: a rewrite within one tick of the file system's clock changes neither.
  static constexpr ULONGLONG kSettleTime = 2000;  // milliseconds

  ReplacementFiles() = default;
  // The module never destroys its instance (the process may be exiting under the loader lock);
  // tests do, and the watcher ends first (see WorkerThread).
  ~ReplacementFiles();
  ReplacementFiles(const ReplacementFiles&) = delete;
  ReplacementFiles& operator=(const ReplacementFiles&) = delete;

  // Lists `folder` (copied) and starts watching it. False when the folder cannot be watched (no
  // thread, no notification): lookups then ask the disk each time, as without a listing.
  bool Start(const char* folder) noexcept;
  // Asks the watcher to end; never waits for it (the process may be exiting under the loader lock).
  void Stop() noexcept;

  // Whether the key has a file to apply at a call site of this path capacity.
  bool Has(uint32_t key, size_t pathCapacity) const noexcept;
  // Puts the key's texels over `data` (at most `size` bytes). True when a file was applied.
  bool Apply(uint32_t key, void* data, uint32_t size, size_t pathCapacity) noexcept;

  // For tests: how many listings have been made (one at start, one per change seen).
  uint32_t Listings() const noexcept { return listings_.load(std::memory_order_acquire); }

 private:
  struct Listed {
    uint32_t key;
    uint64_t size;
    FILETIME written;
    std::shared_ptr<const std::vector<uint8_t>> texels;  // the bytes from offset 128 on, once read
  };

  void Watch() noexcept;
  void List() noexcept;
  bool Fits(size_t pathCapacity) const noexcept;
  // Under the lock (either kind).
  Listed* Find(uint32_t key) const noexcept;
  void PathOf(uint32_t key, char* path) const noexcept;
  std::shared_ptr<const std::vector<uint8_t>> Texels(uint32_t key) noexcept;

  char folder_[MAX_PATH] = {};
  size_t folderLength_ = 0;
  std::atomic<bool> listed_{false};  // false: no listing to trust, ask the disk
  HANDLE change_ = INVALID_HANDLE_VALUE;  // the folder's change notification, or none
  mutable SRWLOCK lock_ = SRWLOCK_INIT;  // guards files_ and cachedBytes_; never held around the disk
  std::vector<Listed> files_;            // sorted by key
  std::atomic<size_t> count_{0};         // files_.size(), for a lock-free "no files at all"
  size_t cachedBytes_ = 0;
  std::atomic<uint32_t> listings_{0};
  WorkerThread watcher_;  // last: ends before the rest goes
};
