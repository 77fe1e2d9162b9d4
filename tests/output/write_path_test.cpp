#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/console.h"
#include "files/file_error.h"
#include "files/os_file_interface.h"
#include "output/integer_output.h"
#include "output/write_path.h"
#include "output/write_statements.h"
#include "platform/failure_seam.h"
#include "support/catch.h"
#include "support/program_stack.h"

namespace {

// A text record on a pipe, as the standard output is set up, with a name
// held in a HeapString-shaped area.
class WritePathTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    // The write end stays open during a test, so a read from the empty pipe would block. In this
    // mode it fails instead, which ends the loop in Writes().
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    file_ = rt::FileRecord{};
    file_.kind = rt::kFileText;
    file_.mode = rt::kModeWrite;
    file_.flags = rt::kFlagStandard;
    file_.elementSize = 1;
    file_.handle = fds_[1];
    file_.bufferSize = rt::kTextBufferSize;
    file_.remaining = rt::kTextBufferSize;
    file_.buffer = buffer_;
    file_.cursor = buffer_;
    // Descriptor (capacity 14, area 16), the characters, free count 0.
    uint32_t descriptor = 14 | (16u << 16);
    // Only 14 characters follow the descriptor, with no terminator. The last two bytes of the
    // 16-byte area stay zero from the initialiser and serve as the free count.
    std::memcpy(name_, &descriptor, 4);
    std::memcpy(name_ + 4, "StandardOutput", 14);
    file_.name = name_ + 4;
  }
  void TearDown() override {
    close(fds_[0]);
    // Tests change file_.handle, not fds_, so the real write end is still known here.
    if (fds_[1] >= 0) close(fds_[1]);
  }
  // Each read returns what one write delivered, as long as it fits the pipe.
  std::vector<std::string> Writes() {
    std::vector<std::string> writes;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fds_[0], chunk, sizeof chunk)) > 0) writes.emplace_back(chunk, static_cast<size_t>(n));
    return writes;
  }
  int fds_[2] = {-1, -1};
  rt::FileRecord file_{};
  uint8_t buffer_[rt::kTextBufferSize] = {};
  alignas(4) uint8_t name_[4 + 16] = {};
};

TEST_F(WritePathTest, FullBufferIsWrittenAtOnceAndALineEndMaySplit) {
  rt::WriteRepeated(&file_, 127, 'x');
  EXPECT_TRUE(Writes().empty());
  // The buffer goes out as soon as its last place is filled, without waiting for the next
  // character. The line feed therefore starts a new buffer: 127 places left and offset 128.
  rt::PutChar(&file_, '\r');  // fills the 128th byte
  std::vector<std::string> writes = Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], std::string(127, 'x') + "\r");
  rt::PutChar(&file_, '\n');
  EXPECT_EQ(file_.remaining, 127);
  EXPECT_EQ(file_.bufferOffset, 128u);
  rt::Flush(&file_);
  EXPECT_EQ(Writes(), std::vector<std::string>{"\n"});
  EXPECT_EQ(file_.bufferOffset, 129u);
  EXPECT_EQ(file_.cursor, file_.buffer);
}

TEST_F(WritePathTest, WriteBytesFlushesLikePutCharPerByte) {
  std::string text(300, 'a');
  // The pattern repeats every 26 characters, which does not divide 128, so the second buffer
  // starts with 'y' and a repeated or swapped buffer would show.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  rt::WriteBytes(&file_, 300, text.data());
  std::string delivered;
  // The pieces are joined because one read may return both buffers together.
  for (const std::string& w : Writes()) delivered += w;
  EXPECT_EQ(delivered, text.substr(0, 256));  // two full buffers
  EXPECT_EQ(file_.bufferOffset, 256u);
  // 300 characters are two buffers of 128 and 44 left over, so 84 places remain.
  EXPECT_EQ(file_.remaining, 128 - 44);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer_), 44), text.substr(256));
  // A count of zero allows a null pointer, and a negative repeat count writes nothing.
  rt::WriteBytes(&file_, 0, nullptr);
  rt::WriteRepeated(&file_, -3, 'z');
  rt::WriteRepeated(&file_, 0, 'z');
  EXPECT_EQ(file_.remaining, 128 - 44);
}

TEST_F(WritePathTest, FlushOfAnEmptyBufferCallsNothing) {
  file_.handle = 9999;  // any call would fail and raise
  file_.bufferOffset = 5;
  test::OnProgramStack([&] {
    EXPECT_FALSE(test::Protect([&] { rt::Flush(&file_); }).taken);
  });
  EXPECT_EQ(file_.bufferOffset, 5u);
}

TEST_F(WritePathTest, FailedWriteRaisesOSFailureWithTheName) {
  file_.handle = 9999;
  test::OnProgramStack([&] {
    // Five characters fit the buffer, so the failing call to the system comes from Flush, not from
    // WriteBytes.
    test::Caught c = test::Protect([&] { rt::WriteBytes(&file_, 5, "hello"), rt::Flush(&file_); });
    ASSERT_TRUE(c.taken);
    EXPECT_EQ(c.code, rt::ExcepOSFailure);
    EXPECT_EQ(c.qualifier, 0);
    EXPECT_EQ(c.severity, 0);
    EXPECT_EQ(c.information, 0);
    EXPECT_EQ(c.text, "StandardOutput");
  });
  EXPECT_EQ(file_.lastError, rt::ExcepOSFailure);
}

rt::ApiRet RefuseWrite(void*, const void*, uint32_t, uint32_t* written) {
  *written = 0;
  return rt::ERROR_WRITE_FAULT;
}

// Of the character devices only the console drops a failed write; the loss
// is remembered for the exit code.  Every other device raises, as a file does.
TEST_F(WritePathTest, AFailedWriteIsDroppedOnlyOnTheConsole) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);  // a bad handle would raise too, for another reason
  struct Case {
    const char* name;
    int handle;
    bool raised;
  } cases[] = {{"console", slave, false}, {"full device", full, true}};
  for (const Case& c : cases) {
    file_.handle = c.handle;
    file_.flags = rt::kFlagStandard | rt::kFlagCharDevice;
    file_.lastError = 0;
    rt::consoleOutputLost = false;
    rt::ScriptWrites(slave, RefuseWrite, nullptr);
    test::OnProgramStack([&] {
      EXPECT_EQ(test::Protect([&] { rt::WriteBytes(&file_, 5, "hello"), rt::Flush(&file_); }).taken, c.raised)
          << c.name;
    });
    rt::ScriptWrites(slave, nullptr, nullptr);
    EXPECT_EQ(file_.remaining, 128) << c.name;
    EXPECT_EQ(file_.lastError, c.raised ? rt::ExcepOSFailure : 0) << c.name;
    EXPECT_EQ(rt::consoleOutputLost, !c.raised) << c.name;
  }
  close(full);
  close(master);
  close(slave);
}

// A statement's end flushes a character device at once, and nothing else.
TEST_F(WritePathTest, AStatementsEndFlushesOnlyACharacterDevice) {
  for (bool device : {false, true}) {
    if (device) file_.flags |= rt::kFlagCharDevice;
    rt::BeginWriteText(&file_);
    rt::WriteString(&file_, 5, 5, "hello");
    rt::EndWrite(&file_);
    std::vector<std::string> writes = Writes();
    if (device)
      EXPECT_EQ(writes, (std::vector<std::string>{"hello"}));
    else
      EXPECT_TRUE(writes.empty());
    // The pass without a device leaves "hello" in the buffer. Flushing and draining it here keeps
    // it out of what the next pass reads.
    rt::Flush(&file_);
    Writes();
  }
}

TEST_F(WritePathTest, StringTargetDropsWhatDoesNotFit) {
  // One byte longer than the target's size of 3, so that a write past the end would show in
  // area[3].
  uint8_t area[4] = {};
  rt::FileRecord target{};
  target.mode = rt::kModeWrite;
  target.flags = rt::kFlagStringTarget;
  target.handle = -1;
  target.bufferSize = 3;
  target.remaining = 3;
  target.cursor = area;
  rt::WriteBytes(&target, 4, "abcd");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(area), 3), "abc");
  EXPECT_EQ(area[3], 0);
  EXPECT_EQ(target.remaining, 0);
  EXPECT_EQ(target.endOfLine, 1);
}

std::string received;
void Collect(uint8_t c, rt::FileRecord*) { received += static_cast<char>(c); }

TEST_F(WritePathTest, ProcedureTargetHandsEveryCharacterOver) {
  rt::FileRecord target{};
  target.flags = rt::kFlagProcedureTarget;
  // The procedure is held in a global, not in the record; the record's flag only selects it.
  rt::outputProcedure = Collect;
  rt::WriteBytes(&target, 3, "xyz");
  rt::PutChar(&target, '!');
  EXPECT_EQ(received, "xyz!");
}

// Every way of writing sends a record's characters to the one target its
// flags choose: the string target before the procedure, the procedure before
// the echo.  The writes fill more than the 128 places, so that a buffer is
// flushed once and a string target drops the rest.
struct TargetCase {
  const char* name;
  uint16_t flags;
  bool buffered;  // the characters go into the buffer, flushed when full
  bool string;    // they go into the area, and what does not fit is dropped
  bool procedure;
  bool echoed;
};

class WriteTargetTest : public WritePathTest, public testing::WithParamInterface<TargetCase> {};

std::string handed;
void Hand(uint8_t c, rt::FileRecord*) { handed += static_cast<char>(c); }

// Everything written to handle 2 while `write` runs.
template <class Write>
std::string StandardErrorOf(Write write) {
  int fds[2];
  if (pipe(fds) != 0) return "(no pipe)";
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  int saved = dup(2);
  dup2(fds[1], 2);
  write();
  dup2(saved, 2);
  close(saved);
  close(fds[1]);
  std::string text;
  char chunk[4096];
  ssize_t n;
  while ((n = read(fds[0], chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
  close(fds[0]);
  return text;
}

TEST_P(WriteTargetTest, EveryWriteGoesToTheChosenTarget) {
  const TargetCase& c = GetParam();
  file_.flags = c.flags;
  handed.clear();
  rt::outputProcedure = Hand;
  std::string echo = StandardErrorOf([&] {
    rt::PutChar(&file_, 'a');
    rt::WriteBytes(&file_, 3, "bcd");
    rt::WriteRepeated(&file_, 2, 'e');
    rt::WriteInteger(&file_, 3, 7);  // a run placed whole when it goes in
    rt::WriteRepeated(&file_, 130, 'x');
  });
  const std::string all = "abcdee  7" + std::string(130, 'x');
  const std::string inBuffer(reinterpret_cast<const char*>(buffer_), sizeof buffer_);
  std::vector<std::string> writes = Writes();
  EXPECT_EQ(echo, c.echoed ? all : "");
  EXPECT_EQ(handed, c.procedure ? all : "");
  if (c.buffered) {
    EXPECT_EQ(writes, (std::vector<std::string>{all.substr(0, 128)}));
    EXPECT_EQ(inBuffer.substr(0, all.size() - 128), all.substr(128));
    EXPECT_EQ(file_.remaining, static_cast<int32_t>(256 - all.size()));
    EXPECT_EQ(file_.endOfLine, 0);
  } else {
    EXPECT_TRUE(writes.empty());
  }
  if (c.string) {
    EXPECT_EQ(inBuffer, all.substr(0, 128));
    EXPECT_EQ(file_.remaining, 0);
    EXPECT_EQ(file_.endOfLine, 1);  // characters were dropped
  }
  if (c.procedure) {
    EXPECT_EQ(inBuffer, std::string(sizeof buffer_, '\0'));
    EXPECT_EQ(file_.remaining, static_cast<int32_t>(rt::kTextBufferSize));
  }
}

constexpr uint16_t kString = rt::kFlagStringTarget, kEcho = rt::kFlagEcho, kProcedure = rt::kFlagProcedureTarget;

INSTANTIATE_TEST_SUITE_P(
    Flags, WriteTargetTest,
    testing::Values(TargetCase{"Buffer", rt::kFlagStandard, true, false, false, false},
                    TargetCase{"CharDevice", rt::kFlagCharDevice, true, false, false, false},
                    TargetCase{"String", kString, false, true, false, false},
                    TargetCase{"StringOnADevice", kString | rt::kFlagCharDevice, false, true, false, false},
                    TargetCase{"StringBeforeEcho", kString | kEcho, false, true, false, false},
                    TargetCase{"StringBeforeProcedure", kString | kProcedure, false, true, false, false},
                    TargetCase{"StringBeforeBoth", kString | kProcedure | kEcho, false, true, false, false},
                    TargetCase{"Procedure", kProcedure, false, false, true, false},
                    TargetCase{"ProcedureBeforeEcho", kProcedure | kEcho, false, false, true, false},
                    TargetCase{"Echo", kEcho, true, false, false, true}),
    [](const testing::TestParamInfo<TargetCase>& info) { return info.param.name; });

TEST(RaiseFileError, NullRecordDoesNothing) {
  test::OnProgramStack([] {
    EXPECT_FALSE(test::Protect([] { rt::RaiseFileError(nullptr, 1, 2, rt::ExcepOSFailure); }).taken);
  });
}

TEST(OsWrite, ReturnsTheCodeAndTheCount) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  uint32_t written = 99;
  EXPECT_EQ(rt::OsWrite(3, "abc", fds[1], &written), rt::NO_ERROR);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(rt::OsWrite(3, "abc", 9999, &written), rt::ERROR_INVALID_HANDLE);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(rt::OsWrite(3, "abc", fds[1]), rt::NO_ERROR);  // the count is optional
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
