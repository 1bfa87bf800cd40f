// The dictionary the string fetch uses, reloaded when its file changes on disk, so a translator who
// saves the file sees the change in the running game.
//
// A background thread looks at the file's write time and size twice a second. A change is loaded
// once the file has stayed the same for one look (a file still being written is not taken), into a
// dictionary of its own; a file that does not parse leaves the current one in use until the file
// changes again, and a file that cannot be read now (an editor, a sync tool or a virus scanner
// holds it) is tried again at every look until it loads or changes. While the file's write time is
// recent, its content is compared too (by a hash): two saves within one tick of the file system's
// clock, of the same size, change neither the time nor the size.
//
// Freeing is counted, never timed: every fetch holds the dictionary it reads through a Reader,
// which counts it in the slot of that dictionary; a replaced dictionary is freed once its slot
// counts no reader, however long a fetch was descheduled. The slots outlive every dictionary, so a
// reader never touches freed memory, even one that read a slot just before its dictionary was
// replaced. The dictionary loaded at start is freed like any other.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "base/worker_thread.h"

class QXCStringDict;

class LiveDictionary {
 public:
  static constexpr DWORD kLookInterval = 500;    // milliseconds between looks at the file
  static constexpr ULONGLONG kSettleTime = 2000;  // milliseconds a write time counts as recent
  // Dictionaries alive at once: the one in use and replaced ones still read by fetches. When all
  // are taken, the next reload waits for a fetch to let go.
  static constexpr uint32_t kSlots = 4;

  LiveDictionary() = default;
  // Frees every dictionary (after the watcher has ended: see WorkerThread). The module never
  // destroys its instance (handlers may still run while the process exits); tests do.
  ~LiveDictionary();
  LiveDictionary(const LiveDictionary&) = delete;
  LiveDictionary& operator=(const LiveDictionary&) = delete;

  // Loads `path` (copied) as the dictionary in use; a file that does not load leaves none (every
  // fetch then finds nothing). True when it loaded.
  bool Load(const char* path) noexcept;
  // Starts watching the file Load named. False when the thread cannot be started; the dictionary
  // then simply stays as it is.
  bool Watch() noexcept;
  // Asks the thread to end; never waits for it (the process may be exiting under the loader lock).
  void Stop() noexcept;

  // A hold on the dictionary in use: it stays alive while the reader does. Cheap: two atomic
  // adds and two loads. Null when no dictionary is loaded.
  class Reader {
   public:
    explicit Reader(const LiveDictionary& live) noexcept;
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    const QXCStringDict* Dictionary() const noexcept { return dictionary_; }

   private:
    const LiveDictionary& live_;
    uint32_t slot_;
    const QXCStringDict* dictionary_ = nullptr;
  };

  // For tests and the watcher's callers: how many changed files were loaded and published, and
  // how many replaced dictionaries have been freed.
  uint32_t Reloads() const noexcept { return reloads_.load(); }
  uint32_t Freed() const noexcept { return freed_.load(); }

 private:
  static constexpr uint32_t kNoSlot = 0xFFFFFFFF;

  struct Slot {
    std::atomic<QXCStringDict*> dictionary{nullptr};
    mutable std::atomic<uint32_t> readers{0};
  };

  // The file as seen from outside, and its content's hash when it was read.
  struct FileState {
    FILETIME written{};
    ULONGLONG size = 0;
    bool exists = false;
    bool SameStamp(const FileState& other) const;
  };

  static FileState StateOf(const char* path);
  void Run() noexcept;
  // Loads the changed file, unless it cannot be read now (tried again at the next look).
  void TryReload(const FileState& seen) noexcept;
  bool Publish(QXCStringDict* fresh) noexcept;  // false when every slot is taken
  void FreeUnread() noexcept;

  Slot slots_[kSlots];
  std::atomic<uint32_t> current_{kNoSlot};
  char path_[MAX_PATH] = {};
  // The watcher's own state.
  FileState done_;           // the version in use, or the last one that did not parse
  uint64_t doneHash_ = 0;
  bool doneHashKnown_ = false;
  std::atomic<uint32_t> reloads_{0};
  std::atomic<uint32_t> freed_{0};
  WorkerThread watcher_;  // last: ends before the rest goes
};
