// What the writers put, collected through a string-target record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/file_record.h"

namespace realtest {

class Capture {
 public:
  explicit Capture(size_t capacity = 70000) : area_(capacity) { Reset(); }

  rt::FileRecord* File() { return &file_; }

  void Reset() {
    file_ = {};
    file_.mode = rt::kModeWrite;
    file_.flags = rt::kFlagStringTarget;
    file_.handle = -1;
    file_.bufferSize = static_cast<uint32_t>(area_.size());
    file_.remaining = static_cast<int32_t>(area_.size());
    file_.cursor = area_.data();
  }

  // The text put since the last reset; the record flags an overflow.
  std::string Text() const {
    return std::string(reinterpret_cast<const char*>(area_.data()), area_.size() - static_cast<size_t>(file_.remaining));
  }
  bool Overflowed() const { return file_.endOfLine != 0; }

 private:
  std::vector<uint8_t> area_;
  rt::FileRecord file_{};
};

}  // namespace realtest
