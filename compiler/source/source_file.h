// A source file held in memory, and positions within it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kzc {

struct Position {
  int file = -1;  // index into the SourceSet, -1 for none
  uint32_t offset = 0;
  uint32_t line = 0;  // 1-based
  uint32_t column = 0;  // 1-based, in bytes
};

struct SourceFile {
  std::string path;
  std::string text;
  std::vector<uint32_t> lineStarts;  // offset of every line's first byte

  SourceFile(std::string path, std::string text);
  // The text of line `line` (1-based) without its line end.
  std::string LineText(uint32_t line) const;
};

// Every file of one compilation; positions name them by index.
class SourceSet {
 public:
  int Add(std::string path, std::string text);
  const SourceFile& File(int index) const { return files_[static_cast<size_t>(index)]; }
  int Count() const { return static_cast<int>(files_.size()); }

 private:
  std::vector<SourceFile> files_;
};

}  // namespace kzc
