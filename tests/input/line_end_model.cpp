#include "line_end_model.h"

namespace input_test {

// Ctrl-Z ends the data.  CR, LF and FF each end a line, except that an LF or
// FF right after a CR is part of that CR's line end.  A last line that the
// data does not end is ended all the same; then comes the end of file.
Tokens ModelElements(const std::string& bytes) {
  const std::string data = bytes.substr(0, bytes.find('\x1a'));
  auto endsLine = [](char c) { return c == '\r' || c == '\n' || c == '\f'; };
  Tokens tokens;
  for (size_t i = 0; i < data.size(); ++i) {
    if (!endsLine(data[i])) {
      tokens.push_back(CharToken(static_cast<uint8_t>(data[i])));
      continue;
    }
    tokens.push_back("eol");
    if (data[i] == '\r' && i + 1 < data.size() && (data[i + 1] == '\n' || data[i + 1] == '\f')) ++i;
  }
  if (!data.empty() && !endsLine(data.back())) tokens.push_back("eol");
  tokens.push_back("eof");
  return tokens;
}

}  // namespace input_test
