#include "gametext/live_dictionary.h"

#include <new>

#include "text/string_dict.h"

namespace {

// What the file looks like from outside: a change of either means a new file to load.
struct FileStamp {
  FILETIME written{};
  ULONGLONG size = 0;
  bool exists = false;
  bool operator==(const FileStamp& other) const {
    return exists == other.exists && size == other.size && written.dwLowDateTime == other.written.dwLowDateTime &&
           written.dwHighDateTime == other.written.dwHighDateTime;
  }
  bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

FileStamp StampOf(const char* path) {
  FileStamp stamp;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExA(path, GetFileExInfoStandard, &data) && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    stamp.exists = true;
    stamp.written = data.ftLastWriteTime;
    stamp.size = (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  }
  return stamp;
}

}  // namespace

bool LiveDictionary::Watch(const char* path) noexcept {
  if (path == nullptr || stop_ != nullptr) return false;
  lstrcpynA(path_, path, MAX_PATH);
  stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (stop_ == nullptr) return false;
  HANDLE thread = CreateThread(nullptr, 64 * 1024, &ThreadMain, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) {
    CloseHandle(stop_);
    stop_ = nullptr;
    return false;
  }
  CloseHandle(thread);
  return true;
}

void LiveDictionary::Stop() noexcept {
  if (stop_ != nullptr) SetEvent(stop_);
}

DWORD WINAPI LiveDictionary::ThreadMain(void* self) {
  static_cast<LiveDictionary*>(self)->Run();
  return 0;
}

void LiveDictionary::Run() noexcept {
  // The file start-up loaded (or found missing) is the one in use.
  FileStamp loaded = StampOf(path_);
  FileStamp previous = loaded;
  while (WaitForSingleObject(stop_, kLookInterval) == WAIT_TIMEOUT) {
    FreeRetiredIfDue(false);
    const FileStamp now = StampOf(path_);
    // Taken only once it looked the same twice: a file being written changes between looks.
    if (now.exists && now != loaded && now == previous && TryReload()) loaded = now;
    previous = now;
  }
}

bool LiveDictionary::TryReload() noexcept {
  QXCStringDict* fresh = new (std::nothrow) QXCStringDict();
  if (fresh == nullptr) return false;
  if (fresh->LoadFromTXTFileA(path_) == 0) {
    delete fresh;  // half written, malformed or too large: the current dictionary stays
    return true;   // this version of the file is done with; the next change is looked at anew
  }
  FreeRetiredIfDue(true);  // at most one replaced dictionary waits at a time
  retired_ = current_.exchange(fresh, std::memory_order_acq_rel);
  retiredAt_ = GetTickCount64();
  reloads_.fetch_add(1);
  return true;
}

void LiveDictionary::FreeRetiredIfDue(bool wait) noexcept {
  if (retired_ == nullptr) return;
  const ULONGLONG due = retiredAt_ + kGracePeriod;
  ULONGLONG now = GetTickCount64();
  if (now < due) {
    if (!wait) return;
    // The watcher's own thread waits; the game never does. A stop ends the wait (and keeps the
    // dictionary: the process is ending).
    if (WaitForSingleObject(stop_, static_cast<DWORD>(due - now)) != WAIT_TIMEOUT) return;
  }
  if (retired_ != initial_) delete retired_;
  retired_ = nullptr;
}
