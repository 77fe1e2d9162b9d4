/*
 * Runs the handle, file and range-lock calls against real kernel objects: scratch files, a pipe, a
 * pseudo-terminal, devices, and a child process that holds a lock. Each test body runs inside
 * OnProgramStack and compares the returned code with what the kernel then shows. The last OS
 * result is state that carries over from one call to the next, so many expectations depend on the
 * order of the calls before them.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "exceptions/thread_block.h"
#include "files/os_file_interface.h"
#include "platform/os_services.h"
#include "support/program_stack.h"

namespace {

// A scratch file with some bytes, removed afterwards.
struct ScratchFile {
  std::string path;
  int fd;
  // mkstemp fills in the X's in place, so the name must be a writable array. Writing the contents
  // leaves the position at their end, not at 0.
  explicit ScratchFile(const std::string& contents) {
    char name[] = "/tmp/kzrt-files-XXXXXX";
    fd = mkstemp(name);
    path = name;
    if (!contents.empty() && write(fd, contents.data(), contents.size()) < 0) fd = -1;
  }
  // A test may have moved the file away; unlink then finds no such name, and its failure is
  // ignored.
  ~ScratchFile() {
    close(fd);
    unlink(path.c_str());
  }
};

TEST(OsFileInterface, CloseHandleKeepsTheFirstTwoHandles) {
  test::OnProgramStack([] {
    // A marker value: it survives the next two calls only if closing 0 and 1 records nothing.
    rt::SetLastOSResult(77);
    EXPECT_EQ(rt::CloseHandle(0), rt::NO_ERROR);
    EXPECT_EQ(rt::CloseHandle(1), rt::NO_ERROR);
    EXPECT_EQ(rt::GetLastOSResult(), 77u);
    EXPECT_EQ(rt::CloseHandle(-1), rt::ERROR_INVALID_HANDLE);  // passed on, and refused
    EXPECT_EQ(rt::GetLastOSResult(), rt::ERROR_INVALID_HANDLE);
    // A fresh duplicate can really be closed without losing standard error. Its success must
    // overwrite the error recorded just above with 0.
    int fd = dup(2);
    EXPECT_EQ(rt::CloseHandle(fd), rt::NO_ERROR);
    EXPECT_EQ(rt::GetLastOSResult(), 0u);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  });
}

TEST(OsFileInterface, HandleTypeWords) {
  test::OnProgramStack([] {
    ScratchFile file("x");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int null = open("/dev/null", O_WRONLY);
    int zero = open("/dev/zero", O_RDONLY);
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    struct Case {
      const char* name;
      int fd;
      uint16_t word;
    } cases[] = {{"file", file.fd, 0},     {"pipe", fds[0], 0},       {"null", null, 0x90},
                 {"other device", zero, 0x80}, {"terminal", slave, 0xE0}, {"invalid", 9999, 0x200}};
    for (const Case& c : cases) {
      // Preset to a value that no case expects, so the word must be written even for the invalid
      // handle, which reports 0x200 along with its error.
      uint16_t word = 0xFFFF;
      rt::ApiRet rc = rt::QueryHandleType(c.fd, &word);
      EXPECT_EQ(word, c.word) << c.name;
      EXPECT_EQ(rc != rt::NO_ERROR, c.word == 0x200) << c.name;
      EXPECT_EQ(rt::GetLastOSResult(), rc) << c.name;
    }
  });
}

TEST(OsFileInterface, ReadSeekAndDuplicate) {
  test::OnProgramStack([] {
    ScratchFile file("hello");
    uint32_t position = 99;
    // The second argument is the origin (0 start, 1 current position, 2 end) and the third the
    // offset from it.
    EXPECT_EQ(rt::SeekFile(file.fd, 2, 0, &position), rt::NO_ERROR);
    EXPECT_EQ(position, 5u);  // the size
    EXPECT_EQ(rt::SeekFile(file.fd, 0, 1, &position), rt::NO_ERROR);
    EXPECT_EQ(position, 1u);
    char buffer[8];
    uint32_t read = 99;
    rt::SetLastOSResult(55);
    // From position 1 only "ello" is left: 4 of the 8 bytes asked for, and a short read still
    // succeeds.
    EXPECT_EQ(rt::OsRead(file.fd, buffer, 8, &read), rt::NO_ERROR);
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(rt::OsRead(file.fd, buffer, 8, &read), rt::NO_ERROR);
    EXPECT_EQ(read, 0u);  // the end of the file
    read = 99;
    EXPECT_EQ(rt::OsRead(9999, buffer, 8, &read), rt::ERROR_INVALID_HANDLE);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(rt::GetLastOSResult(), 55u);  // reads do not record
    // Unlike a failed read, which sets its count to 0, a failed seek leaves the caller's variable
    // as it was and does record its error.
    position = 77;
    EXPECT_EQ(rt::SeekFile(9999, 0, 0, &position), rt::ERROR_INVALID_HANDLE);
    EXPECT_EQ(position, 77u);
    EXPECT_EQ(rt::GetLastOSResult(), rt::ERROR_INVALID_HANDLE);
    int32_t copy = -1;
    ASSERT_EQ(rt::DuplicateHandle(file.fd, &copy), rt::NO_ERROR);
    ASSERT_GE(copy, 0);
    // Offset 0 from the current position only reports it: the reads through file.fd ended at 5.
    EXPECT_EQ(rt::SeekFile(copy, 1, 0, &position), rt::NO_ERROR);
    EXPECT_EQ(position, 5u);  // shares the position
    EXPECT_EQ(rt::DuplicateHandleTo(file.fd, 200), rt::NO_ERROR);
    EXPECT_EQ(rt::SeekFile(200, 0, 3, &position), rt::NO_ERROR);
    EXPECT_EQ(position, 3u);
    close(copy);
    close(200);
  });
}

TEST(OsFileInterface, DeleteAndMove) {
  test::OnProgramStack([] {
    ScratchFile a("a");
    ScratchFile b("b");
    std::string moved = a.path + ".moved";
    EXPECT_NE(rt::MoveFile(a.path.c_str(), b.path.c_str()), rt::NO_ERROR);  // the target exists: not replaced
    EXPECT_EQ(rt::MoveFile(a.path.c_str(), moved.c_str()), rt::NO_ERROR);
    // The old name is gone after the successful move, while the refused one had left it in place
    // for this move to use.
    EXPECT_EQ(access(a.path.c_str(), F_OK), -1);
    EXPECT_EQ(rt::DeleteFile(moved.c_str()), rt::NO_ERROR);
    rt::ApiRet again = rt::DeleteFile(moved.c_str());
    EXPECT_NE(again, rt::NO_ERROR);
    EXPECT_EQ(rt::GetLastOSResult(), again);
  });
}

// renameat2 refuses to move a directory into itself (EINVAL), which sends the
// move to the fallback of a new link; a directory takes no link: access
// denied, and the directory stays.
TEST(OsFileInterface, MovingADirectoryIntoItselfFails) {
  test::OnProgramStack([] {
    char name[] = "/tmp/kzrt-files-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    std::string directory = name;
    std::string inside = directory + "/sub";
    ASSERT_EQ(mkdir(inside.c_str(), 0700), 0);
    std::string target = inside + "/moved";
    EXPECT_EQ(rt::MoveFile(directory.c_str(), target.c_str()), rt::ERROR_ACCESS_DENIED);
    EXPECT_EQ(rt::GetLastOSResult(), rt::ERROR_ACCESS_DENIED);
    EXPECT_EQ(access(inside.c_str(), F_OK), 0);
    EXPECT_EQ(access(target.c_str(), F_OK), -1);
    // Inner directory first, since rmdir removes only empty ones.
    rmdir(inside.c_str());
    rmdir(directory.c_str());
  });
}

// The type of the lock another open file description would meet on the range.
short LockMet(const std::string& path, int32_t offset, int32_t length) {
  // Locks of this kind belong to the open file description, so the probe needs one of its own to
  // meet a lock held through another descriptor.
  int fd = open(path.c_str(), O_RDWR);
  struct flock probe {};
  // A write lock conflicts with read and write locks alike, so the probe finds either; with no
  // conflict the kernel sets the type to F_UNLCK.
  probe.l_type = F_WRLCK;
  probe.l_start = offset;
  probe.l_len = length;
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0) probe.l_type = -1;
  close(fd);
  return probe.l_type;
}

// Without a conflicting lock a range is locked at once: a read-only handle,
// which cannot hold a write lock, with a read lock, whether or not it closes
// on exec.  A closed handle fails at once, without waiting for the time-out.
TEST(OsFileInterface, LockRangeTakesTheLockTheHandleCanHoldAtOnce) {
  test::OnProgramStack([] {
    ScratchFile file("0123456789");
    struct Case {
      const char* name;
      int flags;
      short lockType;
    } cases[] = {{"read-only", O_RDONLY, F_RDLCK},
                 {"read-only, closed on exec", O_RDONLY | O_CLOEXEC, F_RDLCK},
                 {"read and write", O_RDWR, F_WRLCK}};
    for (const Case& c : cases) {
      int fd = open(file.path.c_str(), c.flags);
      ASSERT_GE(fd, 0) << c.name;
      auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(rt::LockRange(fd, 2, 3), rt::NO_ERROR) << c.name;
      double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      EXPECT_LT(waited, 1.0) << c.name;
      EXPECT_EQ(rt::GetLastOSResult(), 0u) << c.name;
      EXPECT_EQ(LockMet(file.path, 2, 3), c.lockType) << c.name;
      // Closing also drops the lock. Otherwise the read locks of the first two cases would block
      // the write lock of the third.
      close(fd);
    }

    int closed = open(file.path.c_str(), O_RDWR);
    close(closed);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(rt::LockRange(closed, 0, 3), rt::ERROR_INVALID_HANDLE);
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(waited, 1.0);
    EXPECT_EQ(rt::GetLastOSResult(), rt::ERROR_INVALID_HANDLE);
  });
}

TEST(OsFileInterface, LockRangeWaitsForTheTimeoutThenFails) {
  test::OnProgramStack([] {
    ScratchFile file("0123456789");
    pid_t child = fork();
    if (child == 0) {
      // Opened after the fork, so the child's description is separate from the parent's and their
      // locks can conflict. It holds bytes 2 to 5.
      int fd = open(file.path.c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_start = 2;
      lock.l_len = 4;
      fcntl(fd, F_OFD_SETLK, &lock);
      // Must outlast the parent's 0.3 s pause plus the 7 s allowed for the wait, or the lock would
      // vanish and the request succeed.
      sleep(8);
      // Leaves without running destructors; ScratchFile's would unlink the file the parent still
      // opens by name.
      _exit(0);
    }
    // Gives the child time to take its lock before the parent asks.
    usleep(300000);
    int fd = open(file.path.c_str(), O_RDWR);
    auto start = std::chrono::steady_clock::now();
    // Bytes 0 to 2 overlap the child's range in byte 2 alone, which is enough to conflict.
    rt::ApiRet refused = rt::LockRange(fd, 0, 3);
    EXPECT_NE(refused, rt::NO_ERROR);
    EXPECT_EQ(rt::GetLastOSResult(), refused);
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 4.9);
    EXPECT_LT(waited, 7.0);
    // Bytes 6 to 9 start just past the child's last locked byte, 5.
    EXPECT_EQ(rt::LockRange(fd, 6, 4), rt::NO_ERROR);  // no conflict
    EXPECT_EQ(rt::UnlockRange(fd, 6, 4), rt::NO_ERROR);
    kill(child, SIGKILL);
    // Once the child is reaped its descriptors are closed and its lock is gone, so the range
    // refused before can now be locked.
    waitpid(child, nullptr, 0);
    EXPECT_EQ(rt::LockRange(fd, 0, 3), rt::NO_ERROR);
    close(fd);
  });
}

}  // namespace
