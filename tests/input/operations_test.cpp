// The checks of the input operations, their errors and what they leave when
// the user continues, and the fields an input record keeps.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "exceptions/exception_codes.h"
#include "input/buffer_variable.h"
#include "input/eof_eoln.h"
#include "files/file_lifecycle.h"
#include "files/file_list.h"
#include "input/get_put.h"
#include "input/string_source.h"
#include "input_support.h"
#include "frames/frames.h"
#include "memory/heap.h"
#include "output/write_path.h"
#include "support/catch.h"
#include "support/continuing_raises.h"
#include "support/program_stack.h"

namespace {

template <class F>
void WithHeap(F&& body) {
  test::OnProgramStack([&] {
    rt::HeapInit();
    body();
  });
}

void ExpectTrapped(int count, rt::ExceptionCode code, rt::ExceptionQualifier qualifier, const char* what) {
  const test::Trapped& t = test::LastTrapped();
  EXPECT_EQ(t.count, count) << what;
  EXPECT_EQ(t.code, code) << what;
  EXPECT_EQ(t.qualifier, qualifier) << what;
  EXPECT_EQ(t.severity, 0) << what;
}

// An operation and what it yields: 1 for true, 0 for false or null, -1 when
// it yields nothing.
struct Operation {
  const char* name;
  rt::ExceptionQualifier qualifier;
  std::function<int(rt::FileRecord*)> run;
  int refused;  // what it yields for a refused record
};

const Operation kOperations[] = {
    {"Get", rt::ExcepGet, [](rt::FileRecord* f) { return rt::Get(f), -1; }, -1},
    {"Put", rt::ExcepPut, [](rt::FileRecord* f) { return rt::Put(f), -1; }, -1},
    {"Eof", rt::ExcepEof, [](rt::FileRecord* f) { return int{rt::Eof(f)}; }, 0},
    {"Eoln", rt::ExcepEoln, [](rt::FileRecord* f) { return int{rt::Eoln(f)}; }, 0},
    {"BufferVariable", rt::ExcepNoQualifier, [](rt::FileRecord* f) { return int{rt::BufferVariable(f) != nullptr}; },
     0},
};

class RefusedRecord : public testing::TestWithParam<Operation> {};

// A record that is not initialised, of an unknown kind or mode, or with a
// recorded error is refused and left as it was (but for the error it now
// records): nothing is read, written or advanced.
TEST_P(RefusedRecord, RaisesUndefinedFileAndDoesNothingMore) {
  const Operation& op = GetParam();
  struct Bad {
    const char* name;
    uint8_t kind, mode;
    uint16_t lastError;
  } bads[] = {
      {"never initialised", 0, 0, 0},
      {"kind 4", 4, rt::kModeReadWrite, 0},
      {"mode 4", rt::kFileText, 4, 0},
      {"error recorded", rt::kFileText, rt::kModeReadWrite, rt::ExcepOSFailure},
  };
  test::OnProgramStack([&] {
    for (const Bad& bad : bads) {
      test::ContinuingRaises continuing;
      uint8_t buffer[8] = {'x', 'y'};
      rt::FileRecord file{};
      file.kind = bad.kind;
      file.mode = bad.mode;
      file.lastError = bad.lastError;
      file.handle = -1;
      file.bufferSize = sizeof buffer;
      file.buffer = file.cursor = buffer;
      file.remaining = 2;
      file.getPending = 1;
      file.current = ' ';
      rt::FileRecord before = file;
      EXPECT_EQ(op.run(&file), op.refused) << bad.name;
      ExpectTrapped(1, rt::ExcepUndefinedFile, op.qualifier, bad.name);
      EXPECT_EQ(file.lastError, rt::ExcepUndefinedFile) << bad.name;
      file.lastError = before.lastError;
      EXPECT_EQ(std::memcmp(&file, &before, sizeof file), 0) << bad.name;
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Operations, RefusedRecord, testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

// Get needs a record open for reading, Put one open for writing; a record in
// the wrong mode is left as it was.
TEST(WrongMode, IsRefusedAndLeftAsItWas) {
  struct Case {
    const char* name;
    uint8_t mode;
    void (*run)(rt::FileRecord*);
    rt::ExceptionQualifier qualifier;
  } cases[] = {
      {"Get on a file open for writing", rt::kModeWrite, rt::Get, rt::ExcepGet},
      {"Get on a closed file", rt::kModeClosed, rt::Get, rt::ExcepGet},
      {"Put on a file open for reading", rt::kModeRead, rt::Put, rt::ExcepPut},
      {"Put on a closed file", rt::kModeClosed, rt::Put, rt::ExcepPut},
  };
  test::OnProgramStack([&] {
    for (const Case& c : cases) {
      test::ContinuingRaises continuing;
      uint8_t buffer[8] = {};
      rt::FileRecord file{};
      file.kind = rt::kFileText;
      file.mode = c.mode;
      file.handle = -1;
      file.bufferSize = sizeof buffer;
      file.buffer = file.cursor = buffer;
      file.remaining = 1;
      file.getPending = 1;
      file.current = 'q';
      rt::FileRecord before = file;
      c.run(&file);
      ExpectTrapped(1, rt::ExcepIncorrectMode, c.qualifier, c.name);
      file.lastError = 0;
      EXPECT_EQ(std::memcmp(&file, &before, sizeof file), 0) << c.name;
      EXPECT_EQ(buffer[0], 0) << c.name;
    }
  });
}

// Once at the end of the file a record reads and delivers nothing more,
// however often Get is continued: neither a stale byte of its buffer nor the
// bytes after a Ctrl-Z.
class AfterTheEnd : public testing::TestWithParam<std::pair<const char*, std::string>> {};

TEST_P(AfterTheEnd, NothingMoreIsReadOrDelivered) {
  input_test::StandardInputFromFile(GetParam().second);
  WithHeap([] {
    test::ContinuingRaises continuing;
    rt::FileRecord file{};
    input_test::OpenStandardInput(&file);
    input_test::ReadByGet(&file);
    ASSERT_EQ(test::LastTrapped().count, 0);
    const uint8_t* cursor = file.cursor;
    int32_t remaining = file.remaining;
    // The first error is recorded on the file, so that the checked Get
    // refuses it afterwards: the later rounds use GetCore.
    for (int round = 1; round <= 3; ++round) {
      if (round == 1)
        rt::Get(&file);
      else
        rt::GetCore(&file);
      ExpectTrapped(round, rt::ExcepAtEndOfFile, rt::ExcepGet, "Get");
      EXPECT_EQ(file.getPending, 1);
      EXPECT_TRUE(rt::EofUnchecked(&file));
      EXPECT_EQ(*rt::BufferVariableUnchecked(&file), ' ');
      EXPECT_TRUE(rt::EolnUnchecked(&file));
      EXPECT_EQ(file.cursor, cursor);
      EXPECT_EQ(file.remaining, remaining);
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Data, AfterTheEnd,
                         testing::Values(std::pair{"LineEnded", std::string("ab\r\n")},
                                         std::pair{"LineNotEnded", std::string("ab")},
                                         std::pair{"CtrlZ", std::string("a\x1a" "bc\r\n")}),
                         [](const auto& info) { return std::string(info.param.first); });

// Eoln at the end of the file is an error, whether an earlier operation
// found the end or Eoln's own advance does; continued, it yields true.
TEST(EolnAtTheEnd, RaisesAtEndOfFile) {
  WithHeap([&] {
    for (bool endFoundEarlier : {true, false}) {
      input_test::StandardInputFromFile("a\n");
      test::ContinuingRaises continuing;
      rt::FileRecord file{};
      input_test::OpenStandardInput(&file);
      EXPECT_FALSE(rt::Eof(&file));
      rt::Get(&file);  // past a
      EXPECT_TRUE(rt::Eoln(&file));
      rt::Get(&file);  // past the line end
      if (endFoundEarlier) {
        EXPECT_TRUE(rt::Eof(&file));
      }
      ASSERT_EQ(test::LastTrapped().count, 0);
      EXPECT_TRUE(rt::Eoln(&file));
      ExpectTrapped(1, rt::ExcepAtEndOfFile, rt::ExcepEoln, endFoundEarlier ? "found earlier" : "found by Eoln");
      input_test::DiscardRecord(&file);
    }
  });
}

// The line end that ends a last line without one is delivered like any
// element: nothing stays pending, so the Get that passes it succeeds and the
// end of file follows.
TEST(SynthesizedLineEnd, LeavesNothingPending) {
  const std::string data = "ab";
  WithHeap([&] {
    for (bool fromString : {false, true}) {
      if (!fromString) input_test::StandardInputFromFile(data);
      test::ContinuingRaises continuing;
      rt::FileRecord file{};
      if (fromString)
        rt::BeginReadStr(&file, 2, reinterpret_cast<const uint8_t*>(data.data()));
      else
        input_test::OpenStandardInput(&file);
      EXPECT_EQ(*rt::BufferVariable(&file), 'a');
      rt::Get(&file);
      EXPECT_EQ(*rt::BufferVariable(&file), 'b');
      rt::Get(&file);
      EXPECT_TRUE(rt::Eoln(&file));  // the deferred advance finds the end of the data
      EXPECT_EQ(file.getPending, 0);
      EXPECT_EQ(file.atEof, 0);
      EXPECT_EQ(*rt::BufferVariable(&file), ' ');
      EXPECT_FALSE(rt::Eof(&file));
      rt::Get(&file);
      EXPECT_EQ(test::LastTrapped().count, 0) << (fromString ? "string" : "file");
      EXPECT_TRUE(rt::Eof(&file));
      EXPECT_EQ(file.eofPending, 0);
      input_test::DiscardRecord(&file);
    }
  });
}

// A read that fails is reported on the file; continued, it ends the data,
// and the record is refused from then on.
TEST(FailedRead, RaisesOSFailureWithTheFileName) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  dup2(fds[1], 0);  // reading the write end of a pipe fails
  WithHeap([] {
    rt::FileRecord file{};
    input_test::OpenStandardInput(&file);
    test::Caught caught = test::Protect([&] { rt::Eof(&file); });
    EXPECT_TRUE(caught.taken);
    EXPECT_EQ(caught.code, rt::ExcepOSFailure);
    EXPECT_EQ(caught.qualifier, rt::ExcepOSRead);
    EXPECT_EQ(caught.information, 0);
    EXPECT_EQ(caught.text, "StandardInput");
    EXPECT_EQ(file.bufferFill, 0u);  // a taken exception leaves no stale bytes counted
  });
}

RT_PROCEDURE void EofIn(rt::FileRecord* file, rt::ProcedureFrame** frameOut, const void** site) {
  RT_ENTER(frame, rt::kStandardMarker);
  *frameOut = &frame;
  rt::Eof(file);
  *site = __builtin_return_address(0);  // keeps the call from being the last one
  RT_LEAVE(frame);
}

// The failure is found several runtime calls deep; it is reported at the
// compiled procedure that called Eof, in that procedure's frame.
TEST(FailedRead, IsReportedAtTheCompiledCaller) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  dup2(fds[1], 0);
  WithHeap([] {
    rt::FileRecord file{};
    input_test::OpenStandardInput(&file);
    rt::ProcedureFrame* frame = nullptr;
    const void* site = nullptr;
    test::Caught caught = test::Protect([&] { EofIn(&file, &frame, &site); });
    ASSERT_TRUE(caught.taken);
    EXPECT_EQ(caught.frame, frame);
    auto address = reinterpret_cast<uintptr_t>(caught.address);
    auto start = reinterpret_cast<uintptr_t>(&EofIn);
    EXPECT_GT(address, start);
    EXPECT_LT(address, start + 1024);
  });
}

TEST(FailedRead, ContinuedItEndsTheDataAndTheRecordIsRefused) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  dup2(fds[1], 0);
  WithHeap([] {
    test::ContinuingRaises continuing;
    rt::FileRecord file{};
    input_test::OpenStandardInput(&file);
    EXPECT_TRUE(rt::Eof(&file));
    ExpectTrapped(1, rt::ExcepOSFailure, rt::ExcepOSRead, "read");
    EXPECT_EQ(file.lastError, rt::ExcepOSFailure);
    EXPECT_FALSE(rt::Eof(&file));
    ExpectTrapped(2, rt::ExcepUndefinedFile, rt::ExcepEof, "refused");
  });
}

// bufferOffset is the total of the bytes delivered by earlier reads,
// bufferFill the bytes of the last one.
TEST(InputBuffer, CountsTheBytesOfEachRead) {
  input_test::StandardInputFromFile(std::string(300, 'x'));
  WithHeap([] {
    test::ContinuingRaises continuing;
    rt::FileRecord file{};
    input_test::OpenStandardInput(&file);
    EXPECT_EQ(file.remaining, 1);
    EXPECT_EQ(file.getPending, 1);
    EXPECT_EQ(*rt::BufferVariable(&file), 'x');  // the first use reads at once
    EXPECT_EQ(file.bufferFill, 128u);
    EXPECT_EQ(file.bufferOffset, 0u);
    for (int i = 0; i < 128; ++i) rt::Get(&file);
    EXPECT_FALSE(rt::Eof(&file));
    EXPECT_EQ(file.bufferOffset, 128u);
    EXPECT_EQ(file.bufferFill, 128u);
    input_test::ReadByGet(&file);
    EXPECT_EQ(file.bufferOffset, 300u);
    EXPECT_EQ(file.bufferFill, 0u);
    EXPECT_EQ(test::LastTrapped().count, 0);
  });
}

// Put on a text file writes its buffer variable.
TEST(PutText, WritesTheBufferVariable) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  WithHeap([&] {
    test::ContinuingRaises continuing;
    rt::FileRecord file{};
    rt::InitFileRecord(rt::kFileText, &file);
    file.mode = rt::kModeWrite;
    file.handle = fds[1];
    rt::AllocateFileBuffer(&file);
    file.cursor = file.buffer;
    file.remaining = static_cast<int32_t>(file.bufferSize);
    rt::Put(&file);
    *rt::BufferVariable(&file) = 'k';
    rt::Put(&file);
    rt::Flush(&file);
    EXPECT_EQ(test::LastTrapped().count, 0);
  });
  char out[8] = {};
  EXPECT_EQ(read(fds[0], out, sizeof out), 2);
  EXPECT_EQ(std::string(out, 2), " k");
}

}  // namespace
