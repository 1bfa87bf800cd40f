#include "gametext/untranslated_capture.h"

#include <cstdio>

#include "base/srw_lock.h"
#include "text/file_helpers.h"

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
  if (active_ || path == nullptr) return false;
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  lstrcpynA(path_, path, MAX_PATH);
  HANDLE thread = CreateThread(nullptr, 64 * 1024, &ThreadMain, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return false;
  CloseHandle(thread);
  active_ = true;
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
  if (!active_ || text == nullptr || !MarkSeen(number)) return;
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

void UntranslatedCapture::Flush() noexcept {
  if (!active_) return;
  std::string pending;
  // At process exit the writer thread may have been stopped inside the lock: never wait for it.
  if (!TryAcquireSRWLockExclusive(&lock_)) return;
  pending.swap(queue_);
  ReleaseSRWLockExclusive(&lock_);
  const uint32_t dropped = dropped_.load();
  if (dropped != droppedWritten_) {
    char note[96];
    std::snprintf(note, sizeof note, "# %u strings dropped so far in this run (the queue was full)\n", dropped);
    pending += note;
    droppedWritten_ = dropped;
  }
  if (!pending.empty()) {
    // Offset (-1, -1) appends; the file is never truncated.
    WriteFileBytes(path_, pending.data(), 0xFFFFFFFF, 0xFFFFFFFF, static_cast<uint32_t>(pending.size()), 0,
                   kOpenAlways);
  }
}

DWORD WINAPI UntranslatedCapture::ThreadMain(void* self) {
  auto* capture = static_cast<UntranslatedCapture*>(self);
  for (;;) {
    Sleep(kFlushInterval);
    capture->Flush();
  }
}
