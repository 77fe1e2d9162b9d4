// What the write operations do when the user continues after their error.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "exceptions/exception_codes.h"
#include "output/integer_output.h"
#include "output/string_target.h"
#include "output/write_path.h"
#include "output/write_statements.h"
#include "support/continuing_raises.h"
#include "support/program_stack.h"

namespace {

struct Capture {
  uint8_t area[64] = {};
  rt::FileRecord file{};
  Capture() { rt::BeginWriteStr(&file, sizeof area, area); }
  std::string Text() const { return std::string(reinterpret_cast<const char*>(area), sizeof area - file.remaining); }
};

TEST(Repairs, WidthsOutOfRangeBecomeZeroOrTwelve) {
  struct Case {
    const char* name;
    void (*write)(rt::FileRecord*);
    const char* text;
    int32_t information;
  } cases[] = {
      {"char -1", [](rt::FileRecord* f) { rt::WriteChar(f, -1, 'x'); }, "", -1},
      {"string -1", [](rt::FileRecord* f) { rt::WriteString(f, 3, -1, "abc"); }, "", -1},
      {"integer -1", [](rt::FileRecord* f) { rt::WriteInteger(f, -1, 42); }, "42", -1},
      {"char 32761", [](rt::FileRecord* f) { rt::WriteChar(f, 32761, 'x'); }, "           x", 32761},
      {"integer 32761", [](rt::FileRecord* f) { rt::WriteInteger(f, 32761, -7); }, "          -7", 32761},
  };
  test::OnProgramStack([&] {
    for (const Case& c : cases) {
      test::ContinuingRaises continuing;
      Capture capture;
      c.write(&capture.file);
      EXPECT_EQ(capture.Text(), c.text) << c.name;
      EXPECT_EQ(test::LastTrapped().code, rt::ExcepTotalWidth) << c.name;
      EXPECT_EQ(test::LastTrapped().information, c.information) << c.name;
    }
  });
}

TEST(Repairs, FullStringTargetKeepsWhatFitted) {
  test::OnProgramStack([] {
    test::ContinuingRaises continuing;
    uint8_t area[3];
    rt::FileRecord target;
    rt::BeginWriteStr(&target, 3, area);
    rt::WriteString(&target, 4, 4, "abcd");
    EXPECT_EQ(rt::EndWriteStr(false, &target), 3);
    EXPECT_EQ(test::LastTrapped().code, rt::ExcepWritestr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(area), 3), "abc");
  });
}

// A record whose statement failed its check (and drops its characters)
// made a string target before the statement ended: the target is whole, and
// ending a statement on it later does not bring back the kept fields.
TEST(Repairs, ARecordLeftDivertedBecomesAWholeStringTarget) {
  test::OnProgramStack([] {
    test::ContinuingRaises continuing;
    uint8_t area[8] = {};
    rt::FileRecord target{};  // never opened
    rt::BeginWriteText(&target);
    rt::BeginWriteStr(&target, 5, area);
    rt::WriteString(&target, 3, 3, "abc");
    EXPECT_EQ(rt::EndWriteStr(false, &target), 3);
    rt::EndWrite(&target);
    EXPECT_EQ(target.flags, rt::kFlagStringTarget);
    EXPECT_EQ(target.remaining, 2);
    EXPECT_EQ(target.cursor, area + 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(area), 3), "abc");
  });
}

// A statement on a record that is not open for writing: continued, its items
// write nothing, and the record is left as it was.
TEST(Repairs, ItemsOfAFailedStatementWriteNothing) {
  test::OnProgramStack([] {
    test::ContinuingRaises continuing;
    rt::FileRecord undefined{};  // never initialised: no buffer at all
    rt::BeginWriteText(&undefined);
    rt::WriteString(&undefined, 5, 5, "hello");
    rt::WriteInteger(&undefined, 3, 7);
    rt::Writeln(&undefined);
    EXPECT_EQ(test::LastTrapped().count, 2);  // the statement and the line end
    EXPECT_EQ(undefined.flags, 0);
    EXPECT_EQ(undefined.remaining, 0);
    EXPECT_EQ(undefined.cursor, nullptr);

    // An input record keeps its buffer and its place.
    uint8_t buffer[8] = {'i', 'n', 'p', 'u', 't', 0, 0, 0};
    rt::FileRecord input{};
    input.kind = rt::kFileText;
    input.mode = rt::kModeRead;
    input.flags = rt::kFlagStandard | rt::kFlagCharDevice;
    input.buffer = buffer;
    input.cursor = buffer + 2;
    input.remaining = 3;
    input.bufferSize = 8;
    input.handle = 9999;
    rt::BeginWriteText(&input);
    rt::WriteString(&input, 3, 3, "xyz");
    rt::EndWrite(&input);  // nothing was written: nothing to flush
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), "input");
    EXPECT_EQ(input.cursor, buffer + 2);
    EXPECT_EQ(input.remaining, 3);
    EXPECT_EQ(input.flags, rt::kFlagStandard | rt::kFlagCharDevice);
    EXPECT_EQ(test::LastTrapped().qualifier, rt::ExcepWriteText);
  });
}

TEST(Repairs, FailedFlushEmptiesTheBufferAndOutputGoesOn) {
  test::OnProgramStack([] {
    test::ContinuingRaises continuing;
    uint8_t buffer[rt::kTextBufferSize];
    rt::FileRecord file{};
    file.kind = rt::kFileText;
    file.mode = rt::kModeWrite;
    file.handle = 9999;
    file.buffer = buffer;
    file.cursor = buffer;
    file.bufferSize = rt::kTextBufferSize;
    file.remaining = rt::kTextBufferSize;
    rt::WriteRepeated(&file, 130, 'a');  // the full buffer fails to go out
    EXPECT_EQ(test::LastTrapped().code, rt::ExcepOSFailure);
    EXPECT_EQ(file.remaining, 126);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    file.handle = fds[1];
    rt::Flush(&file);
    char out[8];
    EXPECT_EQ(read(fds[0], out, sizeof out), 2);
    EXPECT_EQ(test::LastTrapped().count, 1);
    close(fds[0]);
    close(fds[1]);
  });
}

}  // namespace
