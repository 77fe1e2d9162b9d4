// Write paths whose errors are taken by handlers: the record stays whole and
// nothing is written outside it.

#include <gtest/gtest.h>

#include <cstring>

#include "exceptions/exception_codes.h"
#include "exceptions/handlers.h"
#include "frames/frames.h"
#include "output/write_path.h"
#include "output/write_statements.h"
#include "support/catch.h"
#include "support/continuing_raises.h"
#include "support/program_stack.h"

namespace {

constexpr uint8_t kGuard = 0xA5;

// A text output record on a handle that cannot be written, its buffer
// between guard bytes.
struct FailingFile {
  uint8_t before[64];
  uint8_t buffer[rt::kTextBufferSize];
  uint8_t after[64];
  rt::FileRecord file{};

  FailingFile() {
    std::memset(before, kGuard, sizeof before);
    std::memset(after, kGuard, sizeof after);
    file.kind = rt::kFileText;
    file.mode = rt::kModeWrite;
    file.handle = 9999;
    file.elementSize = 1;
    file.buffer = buffer;
    file.cursor = buffer;
    file.bufferSize = rt::kTextBufferSize;
    file.remaining = rt::kTextBufferSize;
    file.endOfLine = 1;
  }
  bool GuardsIntact() const {
    for (uint8_t byte : before)
      if (byte != kGuard) return false;
    for (uint8_t byte : after)
      if (byte != kGuard) return false;
    return true;
  }
  bool Whole() const {
    return file.remaining >= 1 && file.remaining <= static_cast<int32_t>(file.bufferSize) &&
           file.cursor == file.buffer + (file.bufferSize - static_cast<uint32_t>(file.remaining));
  }
};

void TakeOSFailure(rt::DispatchContext* context) {
  static const uint8_t list[] = {rt::ExcepOSFailure, rt::kExceptionListEnd};
  rt::MatchExceptionList(context, list);
}

// Each statement's flush fails and a handler takes the failure; the program
// goes on writing.  Every failure leaves the record whole.
TEST(ErrorPaths, AFailedFlushTakenByAHandlerLeavesTheRecordWhole) {
  test::OnProgramStack([] {
    FailingFile f;
    const char line[] = "a line of text that is long enough to fill the buffer in a few statements";
    int failures = 0;
    for (int statement = 0; statement < 40; ++statement) {
      test::Caught caught = test::Protect(
          [&] {
            rt::BeginWriteText(&f.file);
            rt::WriteString(&f.file, sizeof line - 1, sizeof line - 1, line);
            rt::WriteChar(&f.file, 3, 'x');
            rt::Writeln(&f.file);
          },
          TakeOSFailure);
      if (caught.taken) {
        ++failures;
        EXPECT_EQ(caught.code, rt::ExcepOSFailure);
      }
      ASSERT_TRUE(f.Whole()) << statement << ": remaining " << f.file.remaining;
      ASSERT_TRUE(f.GuardsIntact()) << statement;
    }
    EXPECT_GE(failures, 20);
    // The last flush fails too and is taken; the record is empty after it.
    test::Caught last = test::Protect(
        [&] {
          rt::PutChar(&f.file, 'z');
          rt::Flush(&f.file);
        },
        TakeOSFailure);
    EXPECT_TRUE(last.taken);
    EXPECT_EQ(f.file.remaining, static_cast<int32_t>(rt::kTextBufferSize));
    EXPECT_TRUE(f.GuardsIntact());
  });
}

void TakeTotalWidth(rt::DispatchContext* context) {
  static const uint8_t list[] = {rt::ExcepTotalWidth, rt::kExceptionListEnd};
  rt::MatchExceptionList(context, list);
}

// A statement on `record` whose check fails (continued: it is diverted), then
// an item with a bad width, whose exception a handler outside takes.
void DivertedStatementLeftByAHandler(rt::FileRecord* record) {
  test::Caught caught = test::Protect(
      [&] {
        rt::BeginWriteText(record);
        rt::WriteChar(record, -1, 'x');
      },
      TakeTotalWidth);
  EXPECT_TRUE(caught.taken);
}

RT_PROCEDURE void StatementOnALocalRecord() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::FileRecord local{};  // never initialised
  DivertedStatementLeftByAHandler(&local);
  RT_LEAVE(frame);
}

RT_PROCEDURE bool LaterProcedureKeepsItsLocals() {
  RT_ENTER(frame, rt::kStandardMarker);
  volatile uint8_t locals[1024];
  for (auto& byte : locals) byte = 0x5A;
  rt::FileRecord other{};
  rt::BeginWriteText(&other);  // diverted in turn
  rt::EndWrite(&other);
  bool intact = true;
  for (auto& byte : locals) intact = intact && byte == 0x5A;
  RT_LEAVE(frame);
  return intact;
}

// The exit from the statement ends its diversion and the record gets its
// fields back, while its frame still holds it: a later diversion writes
// nothing into the frame that took its place.
TEST(ErrorPaths, AHandlerTransferEndsTheStatementDiversion) {
  test::OnProgramStack([] {
    test::ContinuingRaises continuing;
    StatementOnALocalRecord();
    EXPECT_TRUE(LaterProcedureKeepsItsLocals());

    uint8_t buffer[8] = {};
    rt::FileRecord input{};
    input.kind = rt::kFileText;
    input.mode = rt::kModeRead;
    input.flags = rt::kFlagStandard;
    input.buffer = buffer;
    input.cursor = buffer + 2;
    input.remaining = 3;
    input.bufferSize = 8;
    DivertedStatementLeftByAHandler(&input);
    EXPECT_EQ(input.flags, rt::kFlagStandard);
    EXPECT_EQ(input.cursor, buffer + 2);
    EXPECT_EQ(input.remaining, 3);
  });
}

}  // namespace
