// Storage in blocks of a bounded size. In a 32-bit process the address space runs out before the
// memory does: a table taken as one large block needs a free range that large, while blocks of a
// few hundred KiB fit into the gaps any process has. Nothing is allocated per element. Allocation
// failures throw std::bad_alloc.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// An array that grows at its end only; elements never move once added.
template <typename T, uint32_t kChunkShift>
class ChunkedArray {
 public:
  static constexpr uint32_t kPerChunk = 1u << kChunkShift;

  void PushBack(const T& value) {
    if ((size_ & (kPerChunk - 1)) == 0 && size_ >> kChunkShift == chunks_.size()) {
      chunks_.emplace_back(new T[kPerChunk]);
    }
    chunks_[size_ >> kChunkShift][size_ & (kPerChunk - 1)] = value;
    ++size_;
  }
  const T& operator[](uint32_t index) const { return chunks_[index >> kChunkShift][index & (kPerChunk - 1)]; }
  uint32_t Size() const { return size_; }
  void Clear() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    size_ = 0;
  }
  size_t BytesHeld() const { return chunks_.size() * sizeof(T) * kPerChunk + chunks_.capacity() * sizeof(chunks_[0]); }

 private:
  std::vector<std::unique_ptr<T[]>> chunks_;
  uint32_t size_ = 0;
};

// Variable-sized pieces carved from blocks of `kBlockBytes`, freed all at once. A piece larger than
// a quarter block gets a block of its own size, so the blocks it would have cut short keep serving.
class ChunkPool {
 public:
  static constexpr size_t kBlockBytes = 256 * 1024;

  void* Allocate(size_t bytes, size_t alignment) {
    if (bytes > kBlockBytes / 4) {
      blocks_.emplace_back(new char[bytes]);
      held_ += bytes;
      return blocks_.back().get();
    }
    size_t padding = (alignment - reinterpret_cast<uintptr_t>(next_) % alignment) % alignment;
    if (next_ == nullptr || padding + bytes > left_) {
      blocks_.emplace_back(new char[kBlockBytes]);
      held_ += kBlockBytes;
      next_ = blocks_.back().get();
      left_ = kBlockBytes;
      padding = 0;  // a new block is aligned for anything
    }
    char* piece = next_ + padding;
    next_ = piece + bytes;
    left_ -= padding + bytes;
    return piece;
  }
  void Clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    next_ = nullptr;
    left_ = 0;
    held_ = 0;
  }
  size_t BytesHeld() const { return held_ + blocks_.capacity() * sizeof(blocks_[0]); }

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  size_t left_ = 0;
  size_t held_ = 0;
};
