// Text input over arbitrary bytes: the stream comes in reads of sizes the
// input chooses, and is read with a mix of the checked and unchecked
// operations and ReadChars that the input chooses too.  The elements must be
// those of the model of the line-end rules, and no read may raise.
//
// The reads are scripted in process (the seam's ScriptReads on handle 0):
// each gives what is left of the current chunk, as much as the buffer takes,
// as a pipe does whose writer puts one chunk in once the last is taken; after
// the last chunk the stream ends.  Handle 0 is made a pipe once, so that the
// record opens as on a redirected standard input.
//
// Input: a byte n, then n control bytes (read sizes and operations, used in
// a circle), then the stream.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "input_support.h"
#include "line_end_model.h"
#include "memory/heap.h"
#include "platform/failure_seam.h"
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

// The sizes of the reads that deliver the stream, in order.
std::vector<uint32_t> ChunkSizes(size_t length, Choices& choices) {
  std::vector<uint32_t> sizes;
  size_t at = 0;
  while (at < length) {
    uint32_t pick = choices.Below(256);
    size_t size = pick < 200 ? 1 + pick % 12 : 1 + pick % 140;
    size = std::min(size, length - at);
    sizes.push_back(static_cast<uint32_t>(size));
    at += size;
  }
  return sizes;
}

// The reads of one input: what is left of the current chunk, at most `count`.
class ScriptedChunks {
 public:
  ScriptedChunks(const std::string& bytes, const std::vector<uint32_t>& sizes) : bytes_(bytes), sizes_(sizes) {}
  static rt::ApiRet Read(void* context, void* buffer, uint32_t count, uint32_t* read) {
    auto* self = static_cast<ScriptedChunks*>(context);
    while (self->chunk_ < self->sizes_.size() && self->left_ == 0) self->left_ = self->sizes_[self->chunk_++];
    if (self->left_ == 0) return rt::NO_ERROR;  // the end of the stream
    uint32_t n = std::min(count, self->left_);
    std::memcpy(buffer, self->bytes_.data() + self->at_, n);
    self->at_ += n;
    self->left_ -= n;
    *read = n;
    return rt::NO_ERROR;
  }

 private:
  const std::string& bytes_;
  const std::vector<uint32_t>& sizes_;
  size_t chunk_ = 0, at_ = 0;
  uint32_t left_ = 0;  // of the current chunk
};

// Handle 0 a pipe (its write end closed: nothing reads it but the script).
void StandardInputOnAPipe() {
  int fds[2];
  if (pipe(fds) != 0) fuzz::Fail("no pipe for the standard input");
  dup2(fds[0], 0);
  close(fds[0]);
  close(fds[1]);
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
      StandardInputOnAPipe();
      started = true;
    }
    std::vector<uint32_t> sizes = ChunkSizes(bytes.size(), choices);
    Tokens tokens;
    rt::FileRecord file{};
    test::Caught caught;
    ScriptedChunks reads(bytes, sizes);
    rt::ScriptReads(0, ScriptedChunks::Read, &reads);
    input_test::OpenStandardInput(&file);
    caught = test::Protect([&] { tokens = input_test::ReadMixed(&file, choices); });
    rt::ScriptReads(0, nullptr, nullptr);
    if (caught.taken) fuzz::Fail("a read raised %d", caught.code);
    Tokens expected = input_test::ModelElements(bytes);
    if (tokens != expected)
      fuzz::Fail("%zu bytes in %zu reads:\n  read  %s\n  model %s", bytes.size(), sizes.size(), Join(tokens).c_str(),
                 Join(expected).c_str());
    if (bytes.find('\x1a') == std::string::npos && (file.bufferOffset != bytes.size() || file.bufferFill != 0))
      fuzz::Fail("offset %u fill %u after %zu bytes", static_cast<unsigned>(file.bufferOffset),
                 static_cast<unsigned>(file.bufferFill), bytes.size());
    input_test::DiscardRecord(&file);
  });
  return 0;
}
