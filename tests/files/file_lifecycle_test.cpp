#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "exceptions/runtime_flags.h"
#include "exceptions/unwind_hook.h"
#include "files/file_lifecycle.h"
#include "files/file_list.h"
#include "frames/frames.h"
#include "memory/heap.h"
#include "output/write_path.h"
#include "output/write_statements.h"
#include "platform/failure_seam.h"
#include "strings/heap_string.h"
#include "strings/new_string.h"
#include "strings/string_layouts.h"
#include "support/catch.h"
#include "support/continuing_raises.h"
#include "support/process.h"
#include "support/report_text.h"
#include "support/program_stack.h"

namespace {

std::string Name(const uint8_t* first) {
  return first ? std::string(reinterpret_cast<const char*>(first), rt::HeapStringLength(first)) : "<none>";
}

int ListLength() {
  int n = 0;
  for (rt::FileRecord* f = rt::FirstOpenFile(); f != nullptr; f = rt::NextOpenFile(f)) ++n;
  return n;
}

// Runs the body on a program stack with a fresh heap.
template <class F>
void WithHeap(F&& body) {
  test::OnProgramStack([&] {
    rt::HeapInit();
    body();
  });
}

TEST(StandardFiles, OutputIsOpenedOnceWithItsFields) {
  WithHeap([] {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    dup2(fds[1], 1);  // a redirected standard output
    rt::OpenStandardOutputOnce();
    rt::OpenStandardOutputOnce();
    EXPECT_EQ(ListLength(), 1);
    const rt::FileRecord& out = rt::standardOutput;
    EXPECT_EQ(out.kind, rt::kFileText);
    EXPECT_EQ(out.mode, rt::kModeWrite);
    EXPECT_EQ(out.flags, rt::kFlagStandard);
    EXPECT_EQ(out.handle, 1);
    EXPECT_EQ(out.atEof, 1);
    EXPECT_EQ(out.endOfLine, 1);
    EXPECT_EQ(out.bufferSize, 128u);
    EXPECT_EQ(out.remaining, 128);
    EXPECT_EQ(out.cursor, out.buffer);
    EXPECT_NE(out.buffer, nullptr);
    EXPECT_EQ(out.current, ' ');
    EXPECT_EQ(Name(out.name), "StandardOutput");
    EXPECT_EQ(rt::HeapStringCapacity(out.name), 14u);
    EXPECT_TRUE(rt::StandardFilesRedirected());
    EXPECT_NE(rt::RuntimeFlags & rt::kStandardOutputOpened, 0u);
    EXPECT_EQ(rt::InstalledUnwindHook(rt::UnwindHookUser::FileRecords), rt::ReleaseFilesInRange);
  });
}

TEST(StandardFiles, ATerminalIsACharacterDeviceAndNotRedirected) {
  WithHeap([] {
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    dup2(slave, 1);
    rt::OpenStandardOutputOnce();
    EXPECT_EQ(rt::standardOutput.flags, rt::kFlagStandard | rt::kFlagCharDevice);
    EXPECT_FALSE(rt::StandardFilesRedirected());
  });
}

// Where standard output goes decides when it is flushed: a terminal or
// another character device at the end of every statement, the null device,
// a pipe and a file in whole buffers (and the rest when the file is closed).
// Only a handle that is not a character device is a redirection.
struct OutputPlace {
  const char* name;
  int (*open)();
  bool charDevice;
  bool redirected;
  uint32_t writesForTwentyLines;  // 20 lines of 10 bytes, then the close
};

int OpenTerminal() {
  int master, slave;
  return openpty(&master, &slave, nullptr, nullptr, nullptr) == 0 ? slave : -1;
}
int OpenNull() { return open("/dev/null", O_WRONLY); }
int OpenZero() { return open("/dev/zero", O_WRONLY); }
int OpenPipe() {
  int fds[2];
  return pipe(fds) == 0 ? fds[1] : -1;
}

class StandardOutputPlace : public testing::TestWithParam<OutputPlace> {};

struct WriteCount {
  uint32_t writes = 0;
  uint32_t bytes = 0;
};

rt::ApiRet CountWrite(void* context, const void*, uint32_t count, uint32_t* written) {
  auto* seen = static_cast<WriteCount*>(context);
  ++seen->writes;
  seen->bytes += count;
  *written = count;
  return rt::NO_ERROR;
}

TEST_P(StandardOutputPlace, IsFlushedAsItsKindWants) {
  const OutputPlace& place = GetParam();
  WithHeap([&] {
    int handle = place.open();
    ASSERT_GE(handle, 0);
    dup2(handle, 1);
    WriteCount seen;
    rt::ScriptWrites(1, CountWrite, &seen);
    rt::OpenStandardOutputOnce();
    EXPECT_EQ((rt::standardOutput.flags & rt::kFlagCharDevice) != 0, place.charDevice);
    EXPECT_EQ(rt::StandardFilesRedirected(), place.redirected);
    for (int line = 0; line < 20; ++line) {
      rt::BeginWriteText(&rt::standardOutput);
      rt::WriteString(&rt::standardOutput, 8, 8, "12345678");
      rt::Writeln(&rt::standardOutput);
    }
    rt::CloseAllFiles();
    rt::ScriptWrites(1, nullptr, nullptr);
    EXPECT_EQ(seen.writes, place.writesForTwentyLines);
    EXPECT_EQ(seen.bytes, 200u);
  });
}

INSTANTIATE_TEST_SUITE_P(Kinds, StandardOutputPlace,
                         testing::Values(OutputPlace{"Terminal", OpenTerminal, true, false, 20},
                                         OutputPlace{"CharacterDevice", OpenZero, true, false, 20},
                                         OutputPlace{"NullDevice", OpenNull, false, false, 2},
                                         OutputPlace{"Pipe", OpenPipe, false, true, 2}),
                         [](const testing::TestParamInfo<OutputPlace>& info) {
                           return std::string(info.param.name);
                         });

TEST(StandardFiles, InputHalf) {
  WithHeap([] {
    rt::FileRecord input{};
    rt::OpenStandardFile(false, &input);
    EXPECT_EQ(input.mode, rt::kModeRead);
    EXPECT_EQ(input.handle, 0);
    EXPECT_EQ(input.getPending, 1);
    EXPECT_EQ(input.remaining, 1);
    EXPECT_EQ(input.atEof, 0);
    EXPECT_EQ(Name(input.name), "StandardInput");
    EXPECT_EQ(rt::HeapStringCapacity(input.name), 14u);
    EXPECT_TRUE(rt::IsFileListed(&input));
    rt::UnlistFile(&input);
  });
}

// A standard record opened again, with or without its closing between,
// first gives up what its earlier opening holds: the pending line goes out,
// and the heap holds one buffer, one name and one list node, not one more
// of each for every opening.
TEST(StandardFiles, OpenedAgainTheRecordHoldsOneOpeningsHeap) {
  for (bool closedBetween : {false, true}) {
    WithHeap([&] {
      int saved = dup(1), fds[2];
      ASSERT_EQ(pipe(fds), 0);
      fcntl(fds[0], F_SETFL, O_NONBLOCK);
      dup2(fds[1], 1);  // until the checks, which write to the test's own output
      rt::FileRecord record{};
      rt::OpenStandardFile(true, &record);
      uint64_t heldByOneOpening = rt::HeapBytesInUse();
      uint64_t held[3];
      int listed[3];
      for (int again = 0; again < 3; ++again) {
        rt::BeginWriteText(&record);
        rt::WriteString(&record, 1, 1, "x");
        if (closedBetween) rt::CloseFile(&record);
        rt::OpenStandardFile(true, &record);
        held[again] = rt::HeapBytesInUse();
        listed[again] = ListLength();
      }
      dup2(saved, 1);
      close(saved);
      for (int again = 0; again < 3; ++again) {
        EXPECT_EQ(held[again], heldByOneOpening) << closedBetween << " " << again;
        EXPECT_EQ(listed[again], 1) << closedBetween << " " << again;
      }
      char out[64] = {};
      ssize_t n = read(fds[0], out, sizeof out - 1);
      EXPECT_EQ(std::string(out, n > 0 ? static_cast<size_t>(n) : 0), "x\r\nx\r\nx\r\n") << closedBetween;
      rt::UnlistFile(&record);
      close(fds[0]);
      close(fds[1]);
    });
  }
}

// A text record open for writing on a pipe, listed, with its own buffer.
struct PipeFile {
  rt::FileRecord record{};
  int fds[2];
  PipeFile() {
    if (pipe(fds) != 0) return;
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    rt::InitFileRecord(rt::kFileText, &record);
    record.mode = rt::kModeWrite;
    record.handle = fds[1];
    rt::AllocateFileBuffer(&record);
    record.cursor = record.buffer;
    record.remaining = static_cast<int32_t>(record.bufferSize);
    record.endOfLine = 1;
  }
  std::string Drain() {
    std::string out;
    char chunk[512];
    ssize_t n;
    while ((n = read(fds[0], chunk, sizeof chunk)) > 0) out.append(chunk, static_cast<size_t>(n));
    return out;
  }
};

TEST(CloseFile, CompletesTheLineFlushesAndClosesTheHandle) {
  WithHeap([] {
    PipeFile file;
    rt::WriteBytes(&file.record, 3, "abc");
    file.record.endOfLine = 0;
    rt::CloseFile(&file.record);
    EXPECT_EQ(file.Drain(), "abc\r\n");
    EXPECT_EQ(file.record.handle, -1);
    EXPECT_EQ(fcntl(file.fds[1], F_GETFD), -1);  // closed: it is above 2
    EXPECT_EQ(file.record.kind, rt::kFileText);  // the record keeps its state
    rt::CloseFile(&file.record);                 // handle -1: nothing at all
    EXPECT_EQ(file.Drain(), "");
  });
}

TEST(ReleaseFile, UnlistedRecordIsNotEvenClosed) {
  WithHeap([] {
    PipeFile file;
    rt::WriteBytes(&file.record, 2, "xy");
    rt::FileRecord copy = file.record;
    rt::UnlistFile(&file.record);
    EXPECT_EQ(file.record.kind, rt::kFileUndefined);
    file.record = copy;
    rt::ReleaseFile(&file.record);
    EXPECT_EQ(file.record.handle, file.fds[1]);
    EXPECT_EQ(file.Drain(), "");
    rt::UnlistFile(&file.record);  // not listed: the kind stays
    EXPECT_EQ(file.record.kind, rt::kFileText);
  });
}

TEST(CloseAllFiles, ReleasesNewestFirst) {
  WithHeap([] {
    PipeFile older, newer;
    rt::WriteBytes(&older.record, 1, "o");
    rt::WriteBytes(&newer.record, 1, "n");
    rt::CloseAllFiles();
    EXPECT_EQ(rt::FirstOpenFile(), nullptr);
    EXPECT_EQ(older.Drain(), "o");
    EXPECT_EQ(newer.Drain(), "n");
    EXPECT_EQ(older.record.kind, rt::kFileUndefined);
  });
}

TEST(ReleaseFilesInRange, ReleasesExactlyTheRecordsInTheRange) {
  WithHeap([] {
    // In address order, and the newest (listed first) is the highest, which
    // lies outside the range: the release must step past it.
    static PipeFile files[3];
    rt::FileRecord* records[] = {&files[0].record, &files[1].record, &files[2].record};
    ASSERT_EQ(rt::FirstOpenFile(), records[2]);
    char* lowest = reinterpret_cast<char*>(records[0]);
    char* highest = lowest;
    for (rt::FileRecord* r : records) {
      lowest = std::min(lowest, reinterpret_cast<char*>(r));
      highest = std::max(highest, reinterpret_cast<char*>(r));
    }
    // The range from the lowest record up to the highest (not included).
    rt::ReleaseFilesInRange(lowest, highest);
    for (rt::FileRecord* r : records) {
      bool inside = reinterpret_cast<char*>(r) < highest;
      EXPECT_EQ(rt::IsFileListed(r), !inside);
      EXPECT_EQ(r->buffer == nullptr, inside);
      EXPECT_EQ(r->kind, inside ? rt::kFileUndefined : rt::kFileText);
    }
  });
}

// A record marked for deletion whose name is given as a HeapString.
void ReleaseMarked(const std::string& path) {
  rt::FileRecord record{};
  rt::InitFileRecord(rt::kFileText, &record);
  uint8_t* name = nullptr;
  rt::NewHeapString(&name, static_cast<int32_t>(path.size()), 0);
  rt::StoreBoundedString(name, static_cast<uint32_t>(path.size()), path.data(), static_cast<uint32_t>(path.size()));
  record.name = name;
  record.flags |= rt::kFlagDeleteOnClose;
  rt::ReleaseFile(&record);
  EXPECT_EQ(record.name, nullptr);
  EXPECT_EQ(record.flags, 0);
  rt::UnlistFile(&record);
}

void TakeTotalWidth(rt::DispatchContext* context) {
  static const uint8_t list[] = {rt::ExcepTotalWidth, rt::kExceptionListEnd};
  rt::MatchExceptionList(context, list);
}

// A procedure's record, opened for reading and marked for deletion, in a
// write statement that is refused (continued: its items are diverted) and
// then left by a handler's transfer.
RT_PROCEDURE void RefusedStatementOnAMarkedRecord(const char* path, int fd) {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::FileRecord local{};
  rt::InitFileRecord(rt::kFileText, &local);
  rt::AllocateFileBuffer(&local);
  uint8_t* name = nullptr;
  auto length = static_cast<int32_t>(std::strlen(path));
  rt::NewHeapString(&name, length, 0);
  rt::StoreBoundedString(name, static_cast<uint32_t>(length), path, static_cast<uint32_t>(length));
  local.name = name;
  local.mode = rt::kModeRead;
  local.handle = fd;
  local.flags |= rt::kFlagDeleteOnClose;
  rt::BeginWriteText(&local);
  rt::WriteChar(&local, -1, 'x');
  RT_LEAVE(frame);
}

// The record lies in the discarded frames: it is released as it was opened,
// so its file goes and the list no longer holds it.
TEST(ReleaseFilesInRange, ARecordLeftInADivertedStatementIsReleasedAsOpened) {
  char path[] = "/tmp/kzrt-diverted-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  WithHeap([&] {
    test::ContinuingRaises continuing;
    test::Caught caught = test::Protect([&] { RefusedStatementOnAMarkedRecord(path, fd); }, TakeTotalWidth);
    EXPECT_TRUE(caught.taken);
    EXPECT_EQ(ListLength(), 0);
  });
  EXPECT_NE(access(path, F_OK), 0) << path;
  unlink(path);
}

TEST(ReleaseFile, DeletesAMarkedFileByItsWholeName) {
  WithHeap([] {
    char dir[] = "/tmp/kzrt-delete-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string base = dir;
    std::string shortPath = base + "/short";
    close(open(shortPath.c_str(), O_CREAT | O_WRONLY, 0600));
    ReleaseMarked(shortPath);
    EXPECT_NE(access(shortPath.c_str(), F_OK), 0);

    // A name longer than 254 characters whose first 254 name another file:
    // that file must survive.
    std::string sub = base + "/" + std::string(200, 'a');
    mkdir(sub.c_str(), 0700);
    std::string longPath = sub + "/" + std::string(254 - sub.size() - 1 + 30, 'b');
    std::string cutPath = longPath.substr(0, 254);
    close(open(longPath.c_str(), O_CREAT | O_WRONLY, 0600));
    close(open(cutPath.c_str(), O_CREAT | O_WRONLY, 0600));
    ReleaseMarked(longPath);
    EXPECT_NE(access(longPath.c_str(), F_OK), 0);
    EXPECT_EQ(access(cutPath.c_str(), F_OK), 0);
    unlink(cutPath.c_str());

    // The longest name copied whole on the stack: 254 characters.
    std::string fullPath = sub + "/" + std::string(254 - sub.size() - 1, 'c');
    ASSERT_EQ(fullPath.size(), 254u);
    close(open(fullPath.c_str(), O_CREAT | O_WRONLY, 0600));
    ReleaseMarked(fullPath);
    EXPECT_NE(access(fullPath.c_str(), F_OK), 0);

    // A name with a NUL inside designates no file: the file named by the
    // part before the NUL must survive.
    std::string keep = base + "/keep";
    close(open(keep.c_str(), O_CREAT | O_WRONLY, 0600));
    ReleaseMarked(keep + std::string(1, '\0') + "x");
    EXPECT_EQ(access(keep.c_str(), F_OK), 0);
    unlink(keep.c_str());
    rmdir(sub.c_str());
    rmdir(dir);
  });
}

}  // namespace

namespace {

TEST(CloseAllFiles, AFailedFlushWhoseReportEndsTheProgramDoesNotRecloseTheFile) {
  test::ProcessResult r = test::RunProcess({test::BinPath("close_failure")});
  EXPECT_EQ(r.exitCode, rt::ExcepOSFailure);  // the reported exception's code
  EXPECT_EQ(r.output, "ok\r\n");  // the older standard output is still closed
  // One report, naming the file; it was raised outside every procedure.
  EXPECT_EQ(test::MaskAddresses(r.error),
            "\r\nException detected at\r\n  address ########\r\nExcepKind: System - OSFailure\r\n"
            "  Info string: broken\r\n");
}

}  // namespace
