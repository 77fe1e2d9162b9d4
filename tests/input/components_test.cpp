// Files of components (kinds 2 and 3): the buffer variable is the
// elementSize bytes at cursor; Get and Put move from one component to the
// next.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "input/buffer_variable.h"
#include "input/eof_eoln.h"
#include "files/file_lifecycle.h"
#include "files/file_list.h"
#include "input/get_put.h"
#include "input_support.h"
#include "memory/heap.h"
#include "output/write_path.h"
#include "support/continuing_raises.h"
#include "support/program_stack.h"

namespace {

// A listed component file on `handle` with a small buffer.
void OpenComponents(rt::FileRecord* file, uint8_t mode, int32_t handle, uint32_t elementSize, uint32_t bufferSize) {
  rt::InitFileRecord(2, file);
  file->mode = mode;
  file->handle = handle;
  file->elementSize = elementSize;
  file->bufferSize = bufferSize;
  rt::AllocateFileBuffer(file);
  file->cursor = file->buffer;
  file->remaining = mode == rt::kModeWrite ? static_cast<int32_t>(bufferSize) : 0;
  file->getPending = mode == rt::kModeRead;
}

struct ComponentCase {
  const char* name;
  uint32_t elementSize, bufferSize;
  std::vector<std::string> reads;        // what each read of the handle delivers
  std::vector<std::string> components;  // what the file yields
};

class ComponentInput : public testing::TestWithParam<ComponentCase> {};

TEST_P(ComponentInput, YieldsWholeComponents) {
  const ComponentCase& c = GetParam();
  input_test::ChunkedPipe pipe(c.reads);
  std::vector<std::string> components;
  uint32_t consumed = 0;
  test::OnProgramStack([&] {
    rt::HeapInit();
    test::ContinuingRaises continuing;
    rt::FileRecord file{};
    OpenComponents(&file, rt::kModeRead, 0, c.elementSize, c.bufferSize);
    while (!rt::Eof(&file) && components.size() < 100) {
      const uint8_t* component = rt::BufferVariable(&file);
      EXPECT_GE(component, file.buffer);
      EXPECT_LE(component + c.elementSize, file.buffer + file.bufferSize);
      components.emplace_back(reinterpret_cast<const char*>(component), c.elementSize);
      consumed = file.bufferOffset + static_cast<uint32_t>(component - file.buffer);
      rt::Get(&file);
    }
    EXPECT_EQ(test::LastTrapped().count, 0);
  });
  EXPECT_EQ(components, c.components);
  // bufferOffset is the file position of the buffer's first byte.
  if (!c.components.empty()) {
    EXPECT_EQ(consumed, (c.components.size() - 1) * c.elementSize);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComponentInput,
    testing::Values(
        ComponentCase{"OneRead", 4, 16, {"AAAABBBBCCCC"}, {"AAAA", "BBBB", "CCCC"}},
        ComponentCase{"ExactlyTheBuffer", 4, 8, {"AAAABBBB", "CCCC"}, {"AAAA", "BBBB", "CCCC"}},
        // A component split across reads is put together.
        ComponentCase{"SplitAcrossReads", 4, 16, {"AAAAB", "BBBCC", "C", "C"}, {"AAAA", "BBBB", "CCCC"}},
        // A buffer that does not hold a whole number of components.
        ComponentCase{"BufferNotAMultiple", 3, 16, {"abcdefghijklmnopqrstuvwx"},
                      {"abc", "def", "ghi", "jkl", "mno", "pqr", "stu", "vwx"}},
        // The bytes of an incomplete last component are no component.
        ComponentCase{"IncompleteLast", 4, 16, {"AAAABB"}, {"AAAA"}},
        ComponentCase{"Empty", 4, 16, {}, {}},
        ComponentCase{"LargerThanTheBuffer", 32, 16, {std::string(40, 'z')}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Put moves past the component at cursor and writes the buffer out when it
// has no room for another whole component.
TEST(ComponentOutput, WritesWholeBuffersOfComponents) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  auto drain = [&] {
    std::string out;
    char chunk[64];
    ssize_t n;
    while ((n = read(fds[0], chunk, sizeof chunk)) > 0) out.append(chunk, static_cast<size_t>(n));
    return out;
  };
  std::vector<std::string> written;
  test::OnProgramStack([&] {
    rt::HeapInit();
    test::ContinuingRaises continuing;
    rt::FileRecord file{};
    OpenComponents(&file, rt::kModeWrite, fds[1], 3, 16);
    const char* names[] = {"abc", "def", "ghi", "jkl", "mno", "pqr"};
    for (const char* name : names) {
      std::memcpy(rt::BufferVariable(&file), name, 3);
      rt::Put(&file);
      written.push_back(drain());
    }
    rt::Flush(&file);
    written.push_back(drain());
    EXPECT_EQ(test::LastTrapped().count, 0);
  });
  EXPECT_EQ(written, (std::vector<std::string>{"", "", "", "", "abcdefghijklmno", "", "pqr"}));
}

}  // namespace
