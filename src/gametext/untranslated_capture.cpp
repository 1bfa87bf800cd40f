#include "gametext/untranslated_capture.h"

#include <cstdio>

#include "base/srw_lock.h"

std::string UntranslatedLine(uint32_t number, const wchar_t* text) {
  char key[16];
  std::snprintf(key, sizeof key, "ID=%08Xh\t", number);
  std::string line = key;
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return line;
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], size, nullptr, nullptr);
  utf8.resize(static_cast<size_t>(size) - 1);
  for (const char c : utf8) {
    switch (c) {
      case '\\': line += "\\\\"; break;
      case '\n': line += "\\n"; break;
      case '\r': line += "\\r"; break;
      case '\t': line += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
          line += escaped;
        } else {
          line += c;
        }
    }
  }
  return line;
}

bool UntranslatedCapture::Start(const char* path) noexcept {
  if (Active() || path == nullptr) return false;
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  lstrcpynA(path_, path, MAX_PATH);
  active_.store(true, std::memory_order_release);  // before the writer looks at it
  if (!writer_.Start([](void* self) { static_cast<UntranslatedCapture*>(self)->Run(); }, this)) {
    active_.store(false, std::memory_order_release);
    return false;
  }
  return true;
}

// A lock-free set of the numbers offered in this run. A full table reports every new number as
// seen: it is then dropped, and counted.
bool UntranslatedCapture::MarkSeen(uint32_t number) noexcept {
  const uint32_t stored = number + 1;  // 0 marks an empty slot (number 0xFFFFFFFF shares it with 0: rare)
  uint32_t slot = (number * 2654435761u) >> 16;
  for (uint32_t probe = 0; probe < kSeenSlots; ++probe, slot = (slot + 1) % kSeenSlots) {
    uint32_t present = seen_[slot].load(std::memory_order_acquire);
    if (present == stored) return false;
    if (present == 0) {
      if (seen_[slot].compare_exchange_strong(present, stored)) return true;
      if (present == stored) return false;
    }
  }
  dropped_.fetch_add(1);
  return false;
}

void UntranslatedCapture::Offer(uint32_t number, const wchar_t* text) noexcept {
  if (!Active() || text == nullptr || !MarkSeen(number)) return;
  try {
    std::string line = UntranslatedLine(number, text);
    line += '\n';
    bool room;
    {
      ExclusiveLock hold(lock_);
      room = queue_.size() + line.size() <= kQueueBytes;
      if (room) queue_ += line;
    }
    if (!room) dropped_.fetch_add(1);
  } catch (...) {
    dropped_.fetch_add(1);  // no memory for the line
  }
}

// Appends `text` to the capture file: the bytes written (all of them, or the part a full disk let
// through), or -1 when the file cannot be opened now. Opened for this one write only, shared with
// readers and writers (a translator follows the file live), never created (a file the translator
// deleted stays deleted), and its attributes are left as they are.
int64_t UntranslatedCapture::Append(const std::string& text, bool* deleted) noexcept {
  HANDLE file = CreateFileA(path_, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    *deleted = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return -1;
  }
  DWORD done = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
  CloseHandle(file);
  return done;
}

void UntranslatedCapture::Flush() noexcept {
  if (!Active()) return;
  ExclusiveLock one(flushLock_);
  FlushHeld();
}

void UntranslatedCapture::FlushAtExit() noexcept {
  if (!Active() || !TryAcquireSRWLockExclusive(&flushLock_)) return;
  // The queue's lock too is only tried inside: see FlushHeld.
  FlushHeld();
  ReleaseSRWLockExclusive(&flushLock_);
}

void UntranslatedCapture::FlushHeld() noexcept {
  if (!Active()) return;
  std::string pending;
  // At process exit the writer thread may have been stopped inside the lock: never wait for it.
  if (!TryAcquireSRWLockExclusive(&lock_)) return;
  pending.swap(queue_);
  ReleaseSRWLockExclusive(&lock_);
  try {
    const uint32_t dropped = dropped_.load();
    if (dropped != droppedWritten_) {
      char note[96];
      std::snprintf(note, sizeof note, "# %u strings dropped so far in this run (the queue was full)\n", dropped);
      pending += note;
      droppedWritten_ = dropped;
    }
  } catch (...) {
    // No memory for the note: it is written with a later flush.
  }
  if (pending.empty()) return;
  bool deleted = false;
  const int64_t written = Append(pending, &deleted);
  if (deleted) {
    // The translator deleted the file: the capture ends, and nothing is queued any more.
    active_.store(false, std::memory_order_release);
    ExclusiveLock hold(lock_);
    std::string().swap(queue_);
    return;
  }
  if (written == static_cast<int64_t>(pending.size())) return;
  // Held without sharing, or the disk is full: what was not written goes back in front of the
  // lines queued meanwhile, for the next flush. Lines are only ever dropped (and counted) when
  // they arrive at a full queue, never once queued.
  pending.erase(0, written > 0 ? static_cast<size_t>(written) : 0);
  ExclusiveLock hold(lock_);
  try {
    queue_.insert(0, pending);
  } catch (...) {
    queue_.swap(pending);  // no memory to join them: the older lines are kept, the newer dropped
    dropped_.fetch_add(1);
  }
}

void UntranslatedCapture::Run() noexcept {
  while (Active() && writer_.Sleep(kFlushInterval)) Flush();
}
