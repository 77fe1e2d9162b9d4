// Random byte streams, delivered through a pipe in reads of random sizes,
// read with a random mix of the input operations: the elements must be
// those of the model of the line-end rules, whatever the reads and the
// operations.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "input_support.h"
#include "line_end_model.h"
#include "memory/heap.h"
#include "support/continuing_raises.h"
#include "support/program_stack.h"

namespace {

using input_test::Tokens;

constexpr int kStreams = 400;

std::string Printable(const std::string& bytes) {
  std::string out;
  char hex[8];
  for (unsigned char c : bytes) {
    if (c >= 0x21 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

class StreamMaker {
 public:
  explicit StreamMaker(uint32_t seed) : rng_(seed) {}

  // Mostly letters and line-end bytes, now and then a Ctrl-Z or another
  // control or high byte.
  std::string Bytes() {
    static const char kAlphabet[] = "abcabcabc\r\r\r\n\n\n\f \t";
    size_t length = Below(8) == 0 ? Below(400) : Below(60);
    std::string bytes;
    for (size_t i = 0; i < length; ++i) {
      uint32_t pick = Below(100);
      if (pick == 0 && Below(3) == 0)
        bytes += '\x1a';
      else if (pick < 3)
        bytes += static_cast<char>(Below(2) ? 0x00 : 0x80 + Below(128));
      else
        bytes += kAlphabet[Below(sizeof kAlphabet - 1)];
    }
    return bytes;
  }

  // Reads of 1 to 140 bytes, mostly short; in half the streams every CR LF
  // is split between two reads.
  std::vector<std::string> Chunks(const std::string& bytes) {
    bool splitCrLf = Below(2) == 0;
    std::vector<std::string> chunks;
    size_t at = 0;
    while (at < bytes.size()) {
      size_t size = Below(6) == 0 ? 1 + Below(140) : 1 + Below(12);
      size = std::min(size, bytes.size() - at);
      if (splitCrLf) {
        size_t cr = bytes.find("\r\n", at);
        if (cr != std::string::npos && cr < at + size) size = cr + 1 - at;
      }
      chunks.push_back(bytes.substr(at, size));
      at += size;
    }
    return chunks;
  }

  uint32_t Below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }

 private:
  std::mt19937 rng_;
};

TEST(RandomStreams, MatchTheModelWhateverTheReads) {
  // INPUT_TEST_SEED repeats a run.
  const char* given = std::getenv("INPUT_TEST_SEED");
  const uint32_t seed = given ? static_cast<uint32_t>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  StreamMaker maker(seed);
  int splitLineEnds = 0;
  test::OnProgramStack([&] {
    rt::HeapInit();
    for (int n = 0; n < kStreams; ++n) {
      std::string bytes = maker.Bytes();
      std::vector<std::string> chunks = maker.Chunks(bytes);
      std::string sizes;
      for (size_t i = 0; i < chunks.size(); ++i) {
        sizes += std::to_string(chunks[i].size()) + " ";
        if (i + 1 < chunks.size() && chunks[i].back() == '\r' && chunks[i + 1].front() == '\n') ++splitLineEnds;
      }
      SCOPED_TRACE("bytes \"" + Printable(bytes) + "\" in reads of " + sizes);
      test::ContinuingRaises continuing;
      Tokens tokens;
      rt::FileRecord file{};
      {
        input_test::ChunkedPipe pipe(chunks);
        input_test::OpenStandardInput(&file);
        tokens = input_test::ReadMixed(&file, maker);
      }
      ASSERT_EQ(tokens, input_test::ModelElements(bytes));
      ASSERT_EQ(test::LastTrapped().count, 0);
      if (bytes.find('\x1a') == std::string::npos) {
        // Every byte was read, and the last read found the end.
        EXPECT_EQ(file.bufferOffset, bytes.size());
        EXPECT_EQ(file.bufferFill, 0u);
      }
      input_test::DiscardRecord(&file);
    }
  });
  if (!HasFailure()) {
    EXPECT_GT(splitLineEnds, 0);
  }
}

}  // namespace
