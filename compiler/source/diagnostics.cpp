#include "source/diagnostics.h"

namespace kzc {

namespace {

// A source line as printed under a diagnostic: control bytes other than the
// tab become blanks, so that the caret stays under its column.
std::string Printable(const std::string& line) {
  std::string out = line;
  for (char& c : out)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) c = ' ';
  return out;
}

}  // namespace

void Diagnostics::Fatal(const std::string& message) {
  ++errors_;
  text_ += "kzc: error: " + message + "\n";
}

void Diagnostics::Report(const Position& at, const char* severity, const std::string& message) {
  if (!seen_.insert({at.file, at.offset, message}).second) return;
  bool error = severity[0] == 'e';
  (error ? errors_ : warnings_) += 1;
  if (printed_ == kMaxPrinted) {
    ++printed_;
    text_ += "kzc: too many diagnostics; the rest are not shown\n";
  }
  if (printed_ > kMaxPrinted) return;
  ++printed_;
  if (at.file < 0 || at.file >= sources_.Count()) {
    text_ += std::string("kzc: ") + severity + ": " + message + "\n";
    return;
  }
  const SourceFile& file = sources_.File(at.file);
  text_ += file.path + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " + severity + ": " +
           message + "\n";
  std::string line = Printable(file.LineText(at.line));
  text_ += line + "\n";
  std::string caret;
  for (uint32_t i = 1; i < at.column && i - 1 < line.size(); ++i) caret += line[i - 1] == '\t' ? '\t' : ' ';
  text_ += caret + "^\n";
}

}  // namespace kzc
