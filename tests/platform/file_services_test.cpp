/*
 * Exercises the query, write and read services on real descriptors and on a scripted handle.
 * Handles are the system's descriptor numbers, so pipes, files, devices and terminals opened here
 * are passed straight in. Numbers such as 9999, 900 and 901 are expected not to be open, which
 * makes an invalid-handle result show that a call reached the system.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <string>

#include "platform/failure_seam.h"
#include "platform/os_services.h"
#include "platform/process.h"

namespace {

struct TypeCase {
  const char* name;
  int fd;
  uint32_t type, attributes;
};

TEST(FileServices, HandleTypes) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  int null = open("/dev/null", O_WRONLY);
  int zero = open("/dev/zero", O_RDONLY);
  char name[] = "/tmp/kzrt-htype-XXXXXX";
  int file = mkstemp(name);
  // The descriptor stays usable after its name is removed, and no file remains in /tmp.
  unlink(name);
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  // A socket is expected to report as a pipe; of the two plain devices only /dev/null carries an
  // attribute.
  TypeCase cases[] = {{"pipe", pipeFds[1], rt::HANDTYPE_PIPE, 0},
                      {"socket", sockets[0], rt::HANDTYPE_PIPE, 0},
                      {"file", file, rt::HANDTYPE_FILE, 0},
                      {"null", null, rt::HANDTYPE_DEVICE, rt::DEVATTR_NUL},
                      {"zero", zero, rt::HANDTYPE_DEVICE, 0},
                      {"terminal", slave, rt::HANDTYPE_DEVICE, rt::DEVATTR_STDIN | rt::DEVATTR_STDOUT}};
  for (const TypeCase& c : cases) {
    // Starting at 99 shows that an expected 0 was stored by the call.
    uint32_t type = 99, attributes = 99;
    EXPECT_EQ(rt::DosQueryHType(c.fd, &type, &attributes), rt::NO_ERROR) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(attributes, c.attributes) << c.name;
  }
  uint32_t type, attributes;
  EXPECT_EQ(rt::DosQueryHType(9999, &type, &attributes), rt::ERROR_INVALID_HANDLE);
}

TEST(FileServices, WriteToAClosedPipeFails) {
  // With the signal's default action the write below would end the process instead of returning an
  // error.
  rt::PrepareProcess();  // SIGPIPE ignored
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  uint32_t written = 7;
  EXPECT_EQ(rt::DosWrite(fds[1], "abc", 3, &written), rt::ERROR_BROKEN_PIPE);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(rt::DosWrite(9999, "abc", 3, &written), rt::ERROR_INVALID_HANDLE);
  // A write of no bytes succeeds even though the pipe has no reader.
  EXPECT_EQ(rt::DosWrite(fds[1], "abc", 0, &written), rt::NO_ERROR);
  close(fds[1]);
}

// A scripted handle takes its transfers from the script, every other handle
// from the system; an injected failure comes before the script.
TEST(FileServices, ScriptedTransfers) {
  // The callbacks get this local as their context, so both scripts are removed before it goes out
  // of scope.
  struct Script {
    std::string written;
    int reads = 0;
  } script;
  rt::ScriptWrites(
      900,
      [](void* context, const void* buffer, uint32_t count, uint32_t* written) -> rt::ApiRet {
        *written = count > 3 ? 3 : count;  // short writes
        static_cast<Script*>(context)->written.append(static_cast<const char*>(buffer), *written);
        return rt::NO_ERROR;
      },
      &script);
  rt::ScriptReads(
      900,
      [](void* context, void* buffer, uint32_t count, uint32_t* read) -> rt::ApiRet {
        int n = ++static_cast<Script*>(context)->reads;
        *read = count < 2 ? count : 2;
        static_cast<char*>(buffer)[0] = static_cast<char>('0' + n);
        if (*read == 2) static_cast<char*>(buffer)[1] = '!';
        // The third call reports a fault although it has filled the buffer; the calls before it
        // succeed with their number and '!', as in "1!".
        return n == 3 ? rt::ERROR_READ_FAULT : rt::NO_ERROR;
      },
      &script);
  uint32_t done = 0;
  EXPECT_EQ(rt::DosWrite(900, "abcde", 5, &done), rt::NO_ERROR);
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(script.written, "abc");
  char in[4];
  EXPECT_EQ(rt::DosRead(900, in, 4, &done), rt::NO_ERROR);
  EXPECT_EQ(std::string(in, done), "1!");
  // With 0 calls to skip, the very next read fails. The script's count stays at 1, so the two
  // reads after it are its second and third, and the third gives the fault.
  rt::FailServiceCall(rt::Service::Read, 0, rt::ERROR_INVALID_HANDLE);
  EXPECT_EQ(rt::DosRead(900, in, 4, &done), rt::ERROR_INVALID_HANDLE);
  EXPECT_EQ(script.reads, 1);
  EXPECT_EQ(rt::DosRead(900, in, 4, &done), rt::NO_ERROR);
  EXPECT_EQ(rt::DosRead(900, in, 4, &done), rt::ERROR_READ_FAULT);
  // Another handle is the system's: 901 is not open there.
  EXPECT_EQ(rt::DosWrite(901, "x", 1, &done), rt::ERROR_INVALID_HANDLE);
  // Null callbacks take the scripts away, and 900 becomes an ordinary unopened descriptor again.
  rt::ScriptWrites(900, nullptr, nullptr);
  rt::ScriptReads(900, nullptr, nullptr);
  EXPECT_EQ(rt::DosWrite(900, "x", 1, &done), rt::ERROR_INVALID_HANDLE);
}

}  // namespace
