#include "gametext/live_dictionary.h"

#include <memory>
#include <new>

#include "text/string_dict.h"

namespace {

bool IsRecent(const FILETIME& written) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const ULONGLONG at = (ULONGLONG{written.dwHighDateTime} << 32 | written.dwLowDateTime) / 10000;
  const ULONGLONG current = (ULONGLONG{now.dwHighDateTime} << 32 | now.dwLowDateTime) / 10000;
  return current < at + LiveDictionary::kSettleTime;
}

// The 64-bit FNV-1a hash of the file's bytes, read with the sharing an editor needs to keep the
// file open for reading and writing meanwhile; false when the file cannot be read whole now.
bool HashOfFile(const char* path, uint64_t* hash) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  static constexpr DWORD kChunk = 64 * 1024;
  std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[kChunk]);
  uint64_t value = 0xCBF29CE484222325ull;
  bool whole = chunk != nullptr;
  for (DWORD read = kChunk; whole && read == kChunk;) {
    whole = ReadFile(file, chunk.get(), kChunk, &read, nullptr) != FALSE;
    for (DWORD i = 0; whole && i < read; ++i) value = (value ^ chunk[i]) * 0x100000001B3ull;
  }
  CloseHandle(file);
  *hash = value;
  return whole;
}

}  // namespace

bool LiveDictionary::FileState::SameStamp(const FileState& other) const {
  return exists == other.exists && size == other.size && written.dwLowDateTime == other.written.dwLowDateTime &&
         written.dwHighDateTime == other.written.dwHighDateTime;
}

LiveDictionary::FileState LiveDictionary::StateOf(const char* path) {
  FileState state;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExA(path, GetFileExInfoStandard, &data) && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    state.exists = true;
    state.written = data.ftLastWriteTime;
    state.size = (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  }
  return state;
}

// ---- readers ----------------------------------------------------------------------------------

LiveDictionary::Reader::Reader(const LiveDictionary& live) noexcept : live_(live), slot_(kNoSlot) {
  for (;;) {
    const uint32_t slot = live.current_.load(std::memory_order_seq_cst);
    if (slot == kNoSlot) return;
    live.slots_[slot].readers.fetch_add(1, std::memory_order_seq_cst);
    // Counted before the check: a writer that replaced this slot's dictionary either sees the
    // count, or is seen here as having moved on (and then this reader never reads the slot).
    if (live.current_.load(std::memory_order_seq_cst) == slot) {
      slot_ = slot;
      dictionary_ = live.slots_[slot].dictionary.load(std::memory_order_acquire);
      return;
    }
    live.slots_[slot].readers.fetch_sub(1, std::memory_order_seq_cst);
  }
}

LiveDictionary::Reader::~Reader() {
  if (slot_ != kNoSlot) live_.slots_[slot_].readers.fetch_sub(1, std::memory_order_seq_cst);
}

// ---- publishing and freeing (the start and the watcher thread only) ------------------------------

bool LiveDictionary::Publish(QXCStringDict* fresh) noexcept {
  const uint32_t in = current_.load(std::memory_order_acquire);
  for (uint32_t slot = 0; slot < kSlots; ++slot) {
    if (slot == in || slots_[slot].dictionary.load(std::memory_order_acquire) != nullptr) continue;
    slots_[slot].dictionary.store(fresh, std::memory_order_release);
    current_.store(slot, std::memory_order_seq_cst);
    return true;
  }
  return false;
}

void LiveDictionary::FreeUnread() noexcept {
  const uint32_t in = current_.load(std::memory_order_seq_cst);
  for (uint32_t slot = 0; slot < kSlots; ++slot) {
    QXCStringDict* dictionary = slots_[slot].dictionary.load(std::memory_order_acquire);
    if (slot == in || dictionary == nullptr || slots_[slot].readers.load(std::memory_order_seq_cst) != 0) continue;
    slots_[slot].dictionary.store(nullptr, std::memory_order_release);
    delete dictionary;
    freed_.fetch_add(1);
  }
}

bool LiveDictionary::Load(const char* path) noexcept {
  if (path == nullptr) return false;
  lstrcpynA(path_, path, MAX_PATH);
  done_ = StateOf(path_);
  doneHashKnown_ = HashOfFile(path_, &doneHash_);
  // A file that could not be read now counts as never seen: the watcher tries it again.
  if (!doneHashKnown_) done_ = FileState{};
  QXCStringDict* fresh = new (std::nothrow) QXCStringDict();
  if (fresh == nullptr) return false;
  if (fresh->LoadFromTXTFileA(path_) == 0 || !Publish(fresh)) {
    delete fresh;
    return false;
  }
  return true;
}

// ---- the watcher ------------------------------------------------------------------------------

bool LiveDictionary::Watch() noexcept {
  if (path_[0] == '\0') return false;
  return watcher_.Start([](void* self) { static_cast<LiveDictionary*>(self)->Run(); }, this);
}

void LiveDictionary::Stop() noexcept { watcher_.Stop(); }

LiveDictionary::~LiveDictionary() {
  watcher_.Join();  // the thread must end before the dictionaries go
  for (Slot& slot : slots_) delete slot.dictionary.load();
}

void LiveDictionary::Run() noexcept {
  FileState previous = done_;
  while (watcher_.Sleep(kLookInterval)) {
    FreeUnread();
    const FileState now = StateOf(path_);
    // A deleted file leaves the dictionary in use; so does one still being written (it must look
    // the same at two looks in a row).
    const bool stable = now.exists && now.SameStamp(previous);
    previous = now;
    if (!stable) continue;
    bool changed = !now.SameStamp(done_);
    if (!changed && IsRecent(now.written)) {
      uint64_t hash = 0;
      changed = HashOfFile(path_, &hash) && (!doneHashKnown_ || hash != doneHash_);
    }
    if (changed) TryReload(now);
  }
}

void LiveDictionary::TryReload(const FileState& seen) noexcept {
  uint64_t hash = 0;
  if (!HashOfFile(path_, &hash)) return;  // held by someone: tried again next look
  if (doneHashKnown_ && hash == doneHash_) {
    done_ = seen;  // touched, or saved unchanged: nothing new to load
    return;
  }
  std::unique_ptr<QXCStringDict> fresh(new (std::nothrow) QXCStringDict());
  if (fresh == nullptr) return;
  const bool loaded = fresh->LoadFromTXTFileA(path_) != 0;
  // What was read must be the version hashed: a file that changed meanwhile is looked at anew.
  uint64_t after = 0;
  if (!StateOf(path_).SameStamp(seen) || !HashOfFile(path_, &after) || after != hash) return;
  if (!loaded) {
    // Half written, malformed or too large: the current dictionary stays until the file changes.
    done_ = seen;
    doneHash_ = hash;
    doneHashKnown_ = true;
    return;
  }
  // Every slot still read by a fetch: the watcher waits for one to let go (the game never does).
  while (!Publish(fresh.get())) {
    if (!watcher_.Sleep(kLookInterval)) return;
    FreeUnread();
  }
  fresh.release();
  done_ = seen;
  doneHash_ = hash;
  doneHashKnown_ = true;
  reloads_.fetch_add(1);
}
