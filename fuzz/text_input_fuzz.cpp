// Text input over arbitrary bytes: the stream comes through a pipe in reads
// of sizes the input chooses, and is read with a mix of the checked and
// unchecked operations and ReadChars that the input chooses too.  The
// elements must be those of the model of the line-end rules, and no read
// may raise.
//
// Input: a byte n, then n control bytes (read sizes and operations, used in
// a circle), then the stream.
#include <cstdint>
#include <string>
#include <vector>

#include "input_support.h"
#include "line_end_model.h"
#include "memory/heap.h"
#include "support/catch.h"
#include "support/fuzz_stack.h"

namespace {

using input_test::Tokens;

class Choices {
 public:
  explicit Choices(std::string bytes) : bytes_(std::move(bytes)) {}
  uint32_t Below(uint32_t n) {
    if (bytes_.empty()) return 0;
    uint8_t b = static_cast<uint8_t>(bytes_[at_++ % bytes_.size()]);
    return (b + at_ / bytes_.size()) % n;
  }

 private:
  std::string bytes_;
  size_t at_ = 0;
};

std::vector<std::string> Chunks(const std::string& bytes, Choices& choices) {
  std::vector<std::string> chunks;
  size_t at = 0;
  while (at < bytes.size()) {
    uint32_t pick = choices.Below(256);
    size_t size = pick < 200 ? 1 + pick % 12 : 1 + pick % 140;
    size = std::min(size, bytes.size() - at);
    chunks.push_back(bytes.substr(at, size));
    at += size;
  }
  return chunks;
}

std::string Join(const Tokens& tokens) {
  std::string out;
  for (const std::string& t : tokens) out += t + " ";
  return out.size() > 600 ? out.substr(0, 600) + "..." : out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t controls = std::min<size_t>(data[0], size - 1);
  Choices choices(std::string(reinterpret_cast<const char*>(data + 1), controls));
  std::string bytes(reinterpret_cast<const char*>(data + 1 + controls), std::min<size_t>(size - 1 - controls, 2000));
  static bool started = false;
  fuzz::OnFuzzStack([&] {
    if (!started) {
      rt::HeapInit();
      started = true;
    }
    std::vector<std::string> chunks = Chunks(bytes, choices);
    Tokens tokens;
    rt::FileRecord file{};
    test::Caught caught;
    {
      input_test::ChunkedPipe pipe(chunks);
      input_test::OpenStandardInput(&file);
      caught = test::Protect([&] { tokens = input_test::ReadMixed(&file, choices); });
    }
    if (caught.taken) fuzz::Fail("a read raised %d", caught.code);
    Tokens expected = input_test::ModelElements(bytes);
    if (tokens != expected)
      fuzz::Fail("%zu bytes in %zu reads:\n  read  %s\n  model %s", bytes.size(), chunks.size(), Join(tokens).c_str(),
                 Join(expected).c_str());
    if (bytes.find('\x1a') == std::string::npos && (file.bufferOffset != bytes.size() || file.bufferFill != 0))
      fuzz::Fail("offset %u fill %u after %zu bytes", static_cast<unsigned>(file.bufferOffset),
                 static_cast<unsigned>(file.bufferFill), bytes.size());
    input_test::DiscardRecord(&file);
  });
  return 0;
}
