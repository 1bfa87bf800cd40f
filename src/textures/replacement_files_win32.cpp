#include "textures/replacement_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/srw_lock.h"
#include "textures/replacement_file.h"
#include "textures/texture_files.h"

namespace {

constexpr uint32_t kHeaderBytes = 128;
// Changes come in bursts (an editor saves a file in several writes, a tool copies a folder): the
// listing waits this long after the first change of a burst, and takes the rest with it.
constexpr DWORD kCoalesceTime = 100;
// Where the folder cannot be watched for changes, it is listed again this often.
constexpr DWORD kPollInterval = 1000;

bool SameTime(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

ULONGLONG Milliseconds(const FILETIME& time) {
  return (ULONGLONG{time.dwHighDateTime} << 32 | time.dwLowDateTime) / 10000;
}

// Reads at most `count` texel bytes of the file into `out`; the bytes read, or -1 when the file
// cannot be opened or is empty (no file, as far as a replacement goes). The file is shared with
// everyone: a modder's editor may hold it open for writing while the game runs.
int64_t ReadTexels(const char* path, void* out, uint64_t count) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  LARGE_INTEGER size{};
  int64_t done = -1;
  if (GetFileSizeEx(file, &size) && size.QuadPart != 0) {
    done = 0;
    LARGE_INTEGER at{};
    at.QuadPart = kHeaderBytes;
    DWORD read = 0;
    if (count != 0 && size.QuadPart > kHeaderBytes && SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
        ReadFile(file, out, static_cast<DWORD>(count), &read, nullptr)) {
      done = read;
    }
  }
  CloseHandle(file);
  return done;
}

}  // namespace

bool ReplacementFiles::Start(const char* folder) noexcept {
  if (folder == nullptr || watcher_.Started()) return false;
  lstrcpynA(folder_, folder, MAX_PATH);
  folderLength_ = std::strlen(folder_);
  // Armed before the first listing, so that no change between the two goes unseen. Where the
  // folder cannot be watched, it is listed again every so often instead.
  change_ = FindFirstChangeNotificationA(
      folder_, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
  List();
  if (!watcher_.Start([](void* self) { static_cast<ReplacementFiles*>(self)->Watch(); }, this)) {
    // A listing nobody refreshes would miss the files added later: ask the disk instead.
    listed_.store(false, std::memory_order_release);
    return false;
  }
  return true;
}

void ReplacementFiles::Stop() noexcept { watcher_.Stop(); }

ReplacementFiles::~ReplacementFiles() {
  watcher_.Join();
  if (change_ != INVALID_HANDLE_VALUE) FindCloseChangeNotification(change_);
}

void ReplacementFiles::Watch() noexcept {
  const HANDLE events[2] = {watcher_.StopEvent(), change_};
  while (change_ != INVALID_HANDLE_VALUE &&
         WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
    if (!watcher_.Sleep(kCoalesceTime)) return;
    // Armed again before the listing: a change made while it runs wakes the next one.
    if (!FindNextChangeNotification(change_)) break;
    List();
  }
  if (change_ != INVALID_HANDLE_VALUE) {
    FindCloseChangeNotification(change_);
    change_ = INVALID_HANDLE_VALUE;
  }
  while (watcher_.Sleep(kPollInterval)) List();
}

void ReplacementFiles::List() noexcept {
  std::vector<Listed> found;
  try {
    ForEachTextureFile(folder_, [&found](uint32_t key, const WIN32_FIND_DATAA& entry) {
      // An empty file is no replacement (nor is one whose size reads as -1 in 32 bits).
      if (entry.nFileSizeLow == 0 || entry.nFileSizeLow == 0xFFFFFFFF) return;
      found.push_back(
          Listed{key, uint64_t{entry.nFileSizeHigh} << 32 | entry.nFileSizeLow, entry.ftLastWriteTime, nullptr});
    });
    std::sort(found.begin(), found.end(), [](const Listed& a, const Listed& b) { return a.key < b.key; });
    found.erase(std::unique(found.begin(), found.end(), [](const Listed& a, const Listed& b) { return a.key == b.key; }),
                found.end());
  } catch (...) {
    return;  // no memory for the listing: the previous one stays
  }
  std::vector<Listed> dropped;
  {
    ExclusiveLock hold(lock_);
    // Texels already read stay with a file whose size and time did not change.
    size_t kept = 0;
    for (Listed& file : found) {
      const Listed* old = Find(file.key);
      if (old != nullptr && old->size == file.size &&
          SameTime(old->written, file.written) && old->texels != nullptr) {
        file.texels = old->texels;
        kept += old->texels->size();
      }
    }
    files_.swap(found);
    dropped.swap(found);  // freed outside the lock
    cachedBytes_ = kept;
    count_.store(files_.size(), std::memory_order_release);
  }
  listed_.store(true, std::memory_order_release);
  listings_.fetch_add(1, std::memory_order_acq_rel);
}

bool ReplacementFiles::Fits(size_t pathCapacity) const noexcept {
  // The call sites format "folder\%08Xh.dds" into a buffer of this many characters, at most 1024.
  const size_t capacity = pathCapacity < kReplacementPathCapacityD3d9 ? pathCapacity : kReplacementPathCapacityD3d9;
  return folder_[0] != '\0' && folderLength_ + 14 < capacity;
}

void ReplacementFiles::PathOf(uint32_t key, char* path) const noexcept {
  std::snprintf(path, MAX_PATH + 16, "%s\\%08Xh.dds", folder_, key);
}

bool ReplacementFiles::Has(uint32_t key, size_t pathCapacity) const noexcept {
  if (!Fits(pathCapacity)) return false;
  if (!listed_.load(std::memory_order_acquire)) return HasReplacementFile(folder_, key, pathCapacity);
  if (count_.load(std::memory_order_acquire) == 0) return false;
  SharedLock hold(lock_);
  return Find(key) != nullptr;
}

ReplacementFiles::Listed* ReplacementFiles::Find(uint32_t key) const noexcept {
  const auto file = std::lower_bound(files_.begin(), files_.end(), key,
                                     [](const Listed& a, uint32_t k) { return a.key < k; });
  return file != files_.end() && file->key == key ? const_cast<Listed*>(&*file) : nullptr;
}

// The key's texels from memory, read (and kept, when the budget allows and the file has settled)
// at the first use. Null when the key has none in memory and cannot have them.
std::shared_ptr<const std::vector<uint8_t>> ReplacementFiles::Texels(uint32_t key) noexcept {
  uint64_t size = 0;
  FILETIME written{};
  {
    SharedLock hold(lock_);
    const Listed* file = Find(key);
    if (file == nullptr) return nullptr;
    if (file->texels != nullptr) return file->texels;
    size = file->size;
    written = file->written;
    if (size > kHeaderBytes && size - kHeaderBytes > kCacheBytes - cachedBytes_) return nullptr;
  }
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  if (Milliseconds(now) < Milliseconds(written) + kSettleTime) return nullptr;  // may still change unseen

  std::shared_ptr<std::vector<uint8_t>> texels;
  try {
    texels = std::make_shared<std::vector<uint8_t>>(size > kHeaderBytes ? size - kHeaderBytes : 0);
  } catch (...) {
    return nullptr;
  }
  char path[MAX_PATH + 16];
  PathOf(key, path);
  const int64_t read = ReadTexels(path, texels->data(), texels->size());
  if (read < 0 || static_cast<uint64_t>(read) != texels->size()) return nullptr;  // changed under us: ask again later

  ExclusiveLock hold(lock_);
  Listed* file = Find(key);
  // Kept only if the listing still names the same file, and there is room.
  if (file == nullptr || file->size != size || !SameTime(file->written, written)) {
    return texels;
  }
  if (file->texels == nullptr && texels->size() <= kCacheBytes - cachedBytes_) {
    file->texels = texels;
    cachedBytes_ += texels->size();
  }
  return texels;
}

bool ReplacementFiles::Apply(uint32_t key, void* data, uint32_t size, size_t pathCapacity) noexcept {
  if (data == nullptr || size == 0 || !Has(key, pathCapacity)) return false;
  if (listed_.load(std::memory_order_acquire)) {
    if (const auto texels = Texels(key)) {
      std::memcpy(data, texels->data(), std::min<size_t>(size, texels->size()));
      return true;
    }
  }
  // Not kept in memory (over the budget, just written, or no listing): from the disk, as it is now.
  char path[MAX_PATH + 16];
  PathOf(key, path);
  return ReadTexels(path, data, size) >= 0;
}
