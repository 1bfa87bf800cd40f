// Text-resource content in memory, handed to a reader in pieces of a chosen size.
#pragma once
#include <algorithm>
#include <cstring>
#include <string>

#include "text/text_resource_parser.h"

class ContentInPieces : public DictContentSource {
 public:
  explicit ContentInPieces(std::string content) : content_(std::move(content)) {}

  int32_t Read(char* into, uint32_t room) override {
    const size_t count = std::min<size_t>(room, content_.size() - offset_);
    std::memcpy(into, content_.data() + offset_, count);
    offset_ += count;
    return static_cast<int32_t>(count);
  }

 private:
  std::string content_;
  size_t offset_ = 0;
};
