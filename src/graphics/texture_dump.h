// The texture dump, for modders: when a folder "QX_Dump" exists beside the module at start-up,
// every texture level the module keys (wherever it would look for a replacement file) is written
// once into it as "%08Xh.dds": a 128-byte DDS header, then the level's texels exactly as the module
// keyed them, before any replacement. Edited and put beside the module, the file is the level's
// replacement file. The module's own atlases and the game's font textures are not dumped.
//
// The game's thread never waits on the disk: it copies the texels into a bounded queue and goes on;
// a writer thread writes the files. When the queue is full the texture is dropped (and dumped when
// the game hands it over again) and counted. A key already on disk, from this run or an earlier
// one, is never written again. A full disk ends the dump, with a note in the folder.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <unordered_set>
#include <vector>

#include "textures/dds_header.h"

class TextureDump {
 public:
  static constexpr size_t kQueueBytes = size_t{64} << 20;  // texels waiting for the writer, at most

  TextureDump() = default;
  TextureDump(const TextureDump&) = delete;
  TextureDump& operator=(const TextureDump&) = delete;

  // Dumps into `folder` if that folder exists now (the keys already in it are remembered).
  bool Start(const char* folder) noexcept;
  bool Active() const noexcept { return active_.load(std::memory_order_acquire); }

  // From a game thread, with the level's texels (dataSize bytes of `data`, read as far as readable).
  void Offer(uint32_t key, const TextureLevelFormat& level, const void* data) noexcept;

  uint32_t Dropped() const noexcept { return dropped_.load(); }
  uint32_t Written() const noexcept { return written_.load(); }

 private:
  struct Item {
    uint32_t key;
    TextureLevelFormat level;
    std::vector<uint8_t> texels;
  };

  static DWORD WINAPI ThreadMain(void* self);
  void Run() noexcept;
  bool Write(const Item& item) noexcept;  // false when the disk is full
  void Stop(const char* why) noexcept;

  std::atomic<bool> active_{false};
  char folder_[MAX_PATH] = {};
  HANDLE wake_ = nullptr;
  SRWLOCK lock_ = SRWLOCK_INIT;  // guards known_, queue_ and queuedBytes_; never held around the disk
  std::unordered_set<uint32_t> known_;  // keys queued or on disk
  std::deque<Item> queue_;
  size_t queuedBytes_ = 0;
  std::atomic<uint32_t> dropped_{0};
  std::atomic<uint32_t> written_{0};
};
