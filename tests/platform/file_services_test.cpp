#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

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
  unlink(name);
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  TypeCase cases[] = {{"pipe", pipeFds[1], rt::HANDTYPE_PIPE, 0},
                      {"socket", sockets[0], rt::HANDTYPE_PIPE, 0},
                      {"file", file, rt::HANDTYPE_FILE, 0},
                      {"null", null, rt::HANDTYPE_DEVICE, rt::DEVATTR_NUL},
                      {"zero", zero, rt::HANDTYPE_DEVICE, 0},
                      {"terminal", slave, rt::HANDTYPE_DEVICE, rt::DEVATTR_STDIN | rt::DEVATTR_STDOUT}};
  for (const TypeCase& c : cases) {
    uint32_t type = 99, attributes = 99;
    EXPECT_EQ(rt::DosQueryHType(c.fd, &type, &attributes), rt::NO_ERROR) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(attributes, c.attributes) << c.name;
  }
  uint32_t type, attributes;
  EXPECT_EQ(rt::DosQueryHType(9999, &type, &attributes), rt::ERROR_INVALID_HANDLE);
}

TEST(FileServices, WriteToAClosedPipeFails) {
  rt::PrepareProcess();  // SIGPIPE ignored
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  uint32_t written = 7;
  EXPECT_EQ(rt::DosWrite(fds[1], "abc", 3, &written), rt::ERROR_BROKEN_PIPE);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(rt::DosWrite(9999, "abc", 3, &written), rt::ERROR_INVALID_HANDLE);
  EXPECT_EQ(rt::DosWrite(fds[1], "abc", 0, &written), rt::NO_ERROR);
  close(fds[1]);
}

}  // namespace
