// The splitting of the argument string over arbitrary bytes: every entry lies
// inside the text, the count never passes 16, and the entries are those of a
// model of the splitting rules written over indices.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "startup/argument_table.h"
#include "support/fuzz_stack.h"

namespace {

struct Piece {
  size_t start, length;
};

struct Split {
  int32_t count = 1;
  std::vector<Piece> entries;  // entries 1 .. count - 1
  Piece after{0, 0};           // the entry after the last argument (the rest when count is 16)
};

// The splitting rules: blanks separate; a leading apostrophe or quotation
// mark quotes up to the same character; 14 arguments at most, then the rest.
Split Model(const std::string& text) {
  Split s;
  size_t n = text.size() < 255 ? text.size() : 255, i = 0;
  for (;;) {
    while (i < n && text[i] == ' ') ++i;
    if (i == n) return s;
    char terminator = ' ';
    if (text[i] == '\'' || text[i] == '"') terminator = text[i++];
    size_t start = i;
    size_t close = text.find(terminator, start);
    bool closed = close != std::string::npos && close < n;
    size_t end = closed ? close : n;
    s.entries.push_back({start, end - start});
    i = closed ? close + 1 : n;
    s.after = {i, n - i};
    ++s.count;
    if (i == n) return s;
    if (s.count == 15) {
      s.count = 16;
      return s;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The text lies in an area of its own, so that a read beyond it is seen.
  std::vector<char> text(data, data + size);
  const std::string copy(text.begin(), text.end());
  rt::ArgumentTable table{nullptr, 1, {}};
  const char poison = '\x7f';
  std::memset(static_cast<void*>(table.entries), poison, sizeof table.entries);
  rt::SplitArguments(&table, text.data(), static_cast<int32_t>(text.size()));

  Split expected = Model(copy);
  if (table.argumentCount < 1 || table.argumentCount > rt::kArgumentEntries)
    fuzz::Fail("argumentCount %d", table.argumentCount);
  if (table.argumentCount != expected.count)
    fuzz::Fail("argumentCount %d, the model gives %d", table.argumentCount, expected.count);
  const char* begin = text.data();
  const char* end = begin + (size < 255 ? size : 255);
  for (int32_t k = 1; k < table.argumentCount; ++k) {
    const rt::ArgumentEntry& e = table.entries[k];
    if (e.length < 0 || e.start < begin || e.start > end || e.length > end - e.start)
      fuzz::Fail("entry %d lies outside the text", k);
    Piece m = k - 1 < static_cast<int32_t>(expected.entries.size()) ? expected.entries[k - 1] : expected.after;
    if (e.start - begin != static_cast<std::ptrdiff_t>(m.start) || static_cast<size_t>(e.length) != m.length)
      fuzz::Fail("entry %d is (%td, %d), the model gives (%zu, %zu)", k, e.start - begin, e.length, m.start,
                 m.length);
  }
  // The entry after the last argument holds the position after it and the
  // characters left: the end and 0, or the trailing blanks.
  if (table.argumentCount > 1 && table.argumentCount < rt::kArgumentEntries) {
    const rt::ArgumentEntry& e = table.entries[table.argumentCount];
    if (e.start - begin != static_cast<std::ptrdiff_t>(expected.after.start) ||
        static_cast<size_t>(e.length) != expected.after.length ||
        std::string(e.start, static_cast<size_t>(e.length)).find_first_not_of(' ') != std::string::npos)
      fuzz::Fail("the entry after the last argument is (%td, %d)", e.start - begin, e.length);
  }
  return 0;
}
