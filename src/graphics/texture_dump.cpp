#include "graphics/texture_dump.h"

#include <cstdio>

#include "base/readable_memory.h"
#include "base/srw_lock.h"
#include "textures/texture_files.h"

namespace {

constexpr char kSummaryFile[] = "QX_Dump_stopped.txt";

bool IsDiskFull(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

}  // namespace

uint64_t TextureDump::DiskFreeBytes(const char* folder) noexcept {
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExA(folder, &available, nullptr, nullptr)) return UINT64_MAX;
  return available.QuadPart;
}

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

void TextureDump::Offer(uint32_t key, const TextureObjectId& object, const TextureLevelFormat& level,
                        const void* data) noexcept {
  if (!Active() || data == nullptr || level.dataSize == 0) return;
  // The common case, once a texture is on disk: one lookup under a shared lock.
  {
    SharedLock hold(lock_);
    if (known_.count(key) != 0) return;
  }
  bool counted = false, reserved = false;
  try {
    {
      ExclusiveLock hold(lock_);
      if (!Active() || known_.count(key) != 0) return;
      if (reservedBytes_ + level.dataSize > kQueueBytes) {
        dropped_.fetch_add(1);  // dumped when the game hands it over again
        return;
      }
      if (!CountContent(object, level)) return;  // a video or a dynamic texture: it had its share
      counted = true;
      known_.insert(key);
      reservedBytes_ += level.dataSize;
      reserved = true;
    }
    Item item{key, level, std::vector<uint8_t>(level.dataSize)};  // zeros where memory cannot be read
    CopyReadableBytes(item.texels.data(), data, level.dataSize);
    ExclusiveLock hold(lock_);
    if (!Active()) {
      reservedBytes_ -= level.dataSize;  // the dump stopped meanwhile; the copy goes with this scope
      return;
    }
    queue_.push_back(std::move(item));
  } catch (...) {
    dropped_.fetch_add(1);  // no memory for the copy
    ExclusiveLock hold(lock_);
    if (counted) {
      UncountContent(object);
      known_.erase(key);
    }
    if (reserved) reservedBytes_ -= level.dataSize;
    return;
  }
  SetEvent(wake_);
}

bool TextureDump::CountContent(const TextureObjectId& object, const TextureLevelFormat& level) {
  ImageRecord& record = images_[ObjectKey{object.object, object.group, object.image}];
  const bool sameImage = !object.created && record.contents != 0 && record.api == level.api &&
                         record.format == level.format && record.width == level.width && record.height == level.height;
  if (!sameImage) record = ImageRecord{level.api, level.format, level.width, level.height, 0};
  if (record.contents >= kContentsPerImage) return false;
  ++record.contents;
  return true;
}

void TextureDump::UncountContent(const TextureObjectId& object) noexcept {
  const auto found = images_.find(ObjectKey{object.object, object.group, object.image});
  if (found != images_.end() && found->second.contents != 0) --found->second.contents;
}

size_t TextureDump::QueuedBytes() const noexcept {
  SharedLock hold(lock_);
  return reservedBytes_;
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
      }
      const WriteResult result = Write(item);
      // The copy counts against the budget until it is gone.
      const size_t bytes = item.texels.size();
      std::vector<uint8_t>().swap(item.texels);
      {
        ExclusiveLock hold(lock_);
        reservedBytes_ -= bytes;
      }
      if (result == WriteResult::kDiskFull) {
        Stop("the disk is full");
        return;
      }
      if (result == WriteResult::kLowOnSpace) {
        Stop("writing on would leave less than 1 GiB free on the disk");
        return;
      }
    }
  }
}

TextureDump::WriteResult TextureDump::Write(const Item& item) noexcept {
  // The game, its saves and the system need the disk more than a modder's dump does.
  const uint64_t free = freeSpace_(folder_);
  if (free != UINT64_MAX && free < kMinimumFreeBytes + kDdsHeaderSize + item.texels.size()) {
    return WriteResult::kLowOnSpace;
  }
  char path[MAX_PATH + 16];
  std::snprintf(path, sizeof path, "%s\\%08Xh.dds", folder_, item.key);
  // Never over a file already there: a modder may be editing it.
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return IsDiskFull(GetLastError()) ? WriteResult::kDiskFull : WriteResult::kSkipped;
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
    return IsDiskFull(error) ? WriteResult::kDiskFull : WriteResult::kSkipped;
  }
  written_.fetch_add(1);
  return WriteResult::kWritten;
}

void TextureDump::Stop(const char* why) noexcept {
  std::deque<Item> queued;
  std::unordered_set<uint32_t> known;
  std::unordered_map<ObjectKey, ImageRecord, ObjectKeyHash> images;
  {
    ExclusiveLock hold(lock_);
    active_.store(false, std::memory_order_release);  // offers under way let their copies go
    queued.swap(queue_);
    known.swap(known_);
    images.swap(images_);
    for (const Item& item : queued) reservedBytes_ -= item.texels.size();
  }
  // Freed here, outside the lock; then one line in the summary, after those of earlier runs.
  queued.clear();
  known.clear();
  images.clear();
  char path[MAX_PATH + 32], note[200];
  std::snprintf(path, sizeof path, "%s\\%s", folder_, kSummaryFile);
  const int length = std::snprintf(note, sizeof note, "The texture dump stopped: %s. %u textures were written.\r\n",
                                   why, written_.load());
  HANDLE file =
      CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD done = 0;
  WriteFile(file, note, static_cast<DWORD>(length), &done, nullptr);
  CloseHandle(file);
}
