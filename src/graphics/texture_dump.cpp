#include "graphics/texture_dump.h"

#include <cstdio>

#include "base/readable_memory.h"
#include "base/srw_lock.h"
#include "textures/texture_files.h"

namespace {

bool IsDiskFull(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

}  // namespace

bool TextureDump::Start(const char* folder) noexcept {
  if (Active() || folder == nullptr) return false;
  const DWORD attributes = GetFileAttributesA(folder);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  lstrcpynA(folder_, folder, MAX_PATH);
  try {
    // Keys dumped by earlier runs are on disk already.
    ForEachTextureFile(folder_, [this](uint32_t key, const WIN32_FIND_DATAA&) { known_.insert(key); });
  } catch (...) {
    return false;
  }
  wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (wake_ == nullptr) return false;
  active_.store(true, std::memory_order_release);  // before the writer looks at it
  HANDLE thread = CreateThread(nullptr, 64 * 1024, &ThreadMain, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) {
    active_.store(false, std::memory_order_release);
    return false;
  }
  CloseHandle(thread);
  return true;
}

void TextureDump::Offer(uint32_t key, const TextureLevelFormat& level, const void* data) noexcept {
  if (!Active() || data == nullptr || level.dataSize == 0) return;
  // The common case, once a texture is on disk: one lookup under a shared lock.
  {
    SharedLock hold(lock_);
    if (known_.count(key) != 0) return;
  }
  bool reserved = false;
  try {
    {
      ExclusiveLock hold(lock_);
      if (known_.count(key) != 0) return;
      if (queuedBytes_ + level.dataSize > kQueueBytes) {
        dropped_.fetch_add(1);  // dumped when the game hands it over again
        return;
      }
      known_.insert(key);
      queuedBytes_ += level.dataSize;
      reserved = true;
    }
    Item item{key, level, std::vector<uint8_t>(level.dataSize)};  // zeros where memory cannot be read
    CopyReadableBytes(item.texels.data(), data, level.dataSize);
    ExclusiveLock hold(lock_);
    queue_.push_back(std::move(item));
  } catch (...) {
    dropped_.fetch_add(1);  // no memory for the copy
    if (reserved) {
      ExclusiveLock hold(lock_);
      known_.erase(key);
      queuedBytes_ -= level.dataSize;
    }
    return;
  }
  SetEvent(wake_);
}

DWORD WINAPI TextureDump::ThreadMain(void* self) {
  static_cast<TextureDump*>(self)->Run();
  return 0;
}

void TextureDump::Run() noexcept {
  while (Active()) {
    WaitForSingleObject(wake_, 1000);
    for (;;) {
      Item item;
      {
        ExclusiveLock hold(lock_);
        if (queue_.empty()) break;
        item = std::move(queue_.front());
        queue_.pop_front();
        queuedBytes_ -= item.level.dataSize;
      }
      if (!Write(item)) {
        Stop("the disk is full");
        return;
      }
    }
  }
}

bool TextureDump::Write(const Item& item) noexcept {
  char path[MAX_PATH + 16];
  std::snprintf(path, sizeof path, "%s\\%08Xh.dds", folder_, item.key);
  // Never over a file already there: a modder may be editing it.
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return !IsDiskFull(GetLastError());
  uint8_t header[kDdsHeaderSize];
  WriteDdsHeader(item.level, header);
  DWORD done = 0;
  bool whole = WriteFile(file, header, sizeof header, &done, nullptr) && done == sizeof header;
  whole = whole && WriteFile(file, item.texels.data(), static_cast<DWORD>(item.texels.size()), &done, nullptr) &&
          done == item.texels.size();
  const DWORD error = whole ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  if (!whole) {
    DeleteFileA(path);  // half a file would replace only half a texture
    return !IsDiskFull(error);
  }
  written_.fetch_add(1);
  return true;
}

void TextureDump::Stop(const char* why) noexcept {
  active_.store(false, std::memory_order_release);
  char path[MAX_PATH + 32], note[160];
  std::snprintf(path, sizeof path, "%s\\QX_Dump_stopped.txt", folder_);
  const int length = std::snprintf(note, sizeof note, "The texture dump stopped: %s. %u textures were written.\r\n",
                                   why, written_.load());
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD done = 0;
  WriteFile(file, note, static_cast<DWORD>(length), &done, nullptr);
  CloseHandle(file);
}
