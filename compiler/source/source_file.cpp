/*
 * Indexes line starts once, at construction, so a line number leads straight to its text.
 */
#include "source/source_file.h"

namespace kzc {

SourceFile::SourceFile(std::string path_, std::string text_) : path(std::move(path_)), text(std::move(text_)) {
  lineStarts.push_back(0);
  for (uint32_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') lineStarts.push_back(i + 1);
}

std::string SourceFile::LineText(uint32_t line) const {
  if (line == 0 || line > lineStarts.size()) return "";
  uint32_t start = lineStarts[line - 1];
  uint32_t end = line < lineStarts.size() ? lineStarts[line] - 1 : static_cast<uint32_t>(text.size());
  if (end > start && text[end - 1] == '\r') --end;
  return text.substr(start, end - start);
}

int SourceSet::Add(std::string path, std::string text) {
  // Growth may move the files: indices stay valid, references from File() may not.
  files_.emplace_back(std::move(path), std::move(text));
  return static_cast<int>(files_.size()) - 1;
}

}  // namespace kzc
