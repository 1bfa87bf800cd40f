// Memory for the scanner tests: byte runs chosen by a seed and committed pages of our own.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

constexpr uintptr_t kPage = 4096;
constexpr uintptr_t kAllocationGranularity = 0x10000;

// A byte run chosen by its seed. Bytes are 0x80-0xFF: never NUL (a parsed pattern holds each byte
// beside a 0 byte) and never a character of pattern text.
class ByteRun {
 public:
  ByteRun(uint32_t seed, size_t length) : seed_(seed), length_(length) {}

  void WriteTo(uint8_t* target) const {
    uint32_t state = seed_;
    for (size_t i = 0; i < length_; ++i) target[i] = Next(&state);
  }

  std::string Text() const {
    std::string text;
    uint32_t state = seed_;
    char token[4];
    for (size_t i = 0; i < length_; ++i) {
      snprintf(token, sizeof(token), "%02X ", Next(&state));
      text += token;
    }
    return text;
  }

  size_t length() const { return length_; }

 private:
  static uint8_t Next(uint32_t* state) {
    *state ^= *state << 13;
    *state ^= *state >> 17;
    *state ^= *state << 5;
    return static_cast<uint8_t>(0x80 | (*state >> 9));
  }

  uint32_t seed_;
  size_t length_;
};

// Committed read-write pages of our own, released at the end of the test.
class Pages {
 public:
  explicit Pages(size_t count, DWORD flags = 0)
      : base_(static_cast<uint8_t*>(VirtualAlloc(nullptr, count * kPage, MEM_RESERVE | MEM_COMMIT | flags,
                                                 PAGE_READWRITE))),
        size_(count * kPage) {
    if (base_ != nullptr) memset(base_, 0x11, size_);
  }
  ~Pages() {
    if (base_ != nullptr) VirtualFree(base_, 0, MEM_RELEASE);
  }
  Pages(const Pages&) = delete;
  Pages& operator=(const Pages&) = delete;

  uint8_t* base() const { return base_; }
  uintptr_t address(size_t offset = 0) const { return reinterpret_cast<uintptr_t>(base_) + offset; }
  uintptr_t end() const { return address(size_); }

 private:
  uint8_t* base_;
  size_t size_;
};
