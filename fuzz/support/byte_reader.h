// Taking choices from a fuzz input: numbers from the front, and zero once
// the input is used up, so that every input is a complete script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}

  bool Empty() const { return at_ == end_; }
  size_t Left() const { return static_cast<size_t>(end_ - at_); }

  uint8_t Byte() { return at_ < end_ ? *at_++ : 0; }
  uint32_t Word() {
    uint32_t w = 0;
    for (int k = 0; k < 4; ++k) w = w << 8 | Byte();
    return w;
  }
  uint64_t Long() { return uint64_t{Word()} << 32 | Word(); }
  // A number in [0, n), n > 0.
  uint32_t Below(uint32_t n) { return (n <= 256 ? Byte() : n <= 65536 ? (Byte() << 8 | Byte()) : Word()) % n; }

  // Up to `most` bytes.
  std::string Bytes(size_t most) {
    size_t n = Left() < most ? Left() : most;
    std::string out(reinterpret_cast<const char*>(at_), n);
    at_ += n;
    return out;
  }

 private:
  const uint8_t* at_;
  const uint8_t* end_;
};

}  // namespace fuzz
