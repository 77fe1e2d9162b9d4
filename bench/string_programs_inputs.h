// The integers' file of the string programs: the values as 32-bit
// little-endian words, nothing else.  Made once, read by every program, so
// that each peer converts the same values without paying for their
// generation.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace bench {

inline bool WriteIntegersFile(const char* path, const int32_t* values, size_t count) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  auto bytes = static_cast<ssize_t>(count * sizeof *values);
  bool whole = write(fd, values, static_cast<size_t>(bytes)) == bytes;
  return close(fd) == 0 && whole;
}

// Exactly `count` values, or false.
inline bool ReadIntegersFile(const char* path, int32_t* values, size_t count) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  auto* at = reinterpret_cast<char*>(values);
  size_t left = count * sizeof *values;
  while (left > 0) {
    ssize_t got = read(fd, at, left);
    if (got <= 0) break;
    at += got;
    left -= static_cast<size_t>(got);
  }
  close(fd);
  return left == 0;
}

}  // namespace bench
