// The standard input on a terminal, a pipe or a file: its device flag, the
// redirection flag, and reading what is typed, a line at a time, up to
// Ctrl-D.

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <string>

#include "files/buffer_variable.h"
#include "files/eof_eoln.h"
#include "files/file_lifecycle.h"
#include "files/get_put.h"
#include "input_support.h"
#include "memory/heap.h"
#include "support/continuing_raises.h"
#include "support/process.h"
#include "support/program_stack.h"

namespace {

void Type(int master, const std::string& keys) {
  ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

TEST(StandardInput, OnATerminalIsACharacterDeviceAndNotRedirected) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  dup2(slave, 0);
  test::OnProgramStack([&] {
    rt::HeapInit();
    test::ContinuingRaises continuing;
    rt::stdRedirected = 0;
    rt::FileRecord file{};
    rt::OpenStandardFile(false, &file);
    EXPECT_EQ(file.flags, rt::kFlagStandard | rt::kFlagCharDevice);
    EXPECT_FALSE(rt::StandardFilesRedirected());

    // Each read of the terminal returns one typed line.
    Type(master, "hi\n");
    input_test::Tokens first;
    for (int i = 0; i < 3; ++i) {
      first.push_back(rt::Eoln(&file) ? "eol" : input_test::CharToken(*rt::BufferVariable(&file)));
      rt::Get(&file);
    }
    EXPECT_EQ(first, (input_test::Tokens{"104", "105", "eol"}));
    EXPECT_EQ(file.bufferFill, 3u);

    // A line ended by Ctrl-D instead of Return, then Ctrl-D on an empty line:
    // the line gets its line end and the end of file follows.
    Type(master, "ok\x04");
    EXPECT_EQ(*rt::BufferVariable(&file), 'o');
    rt::Get(&file);
    EXPECT_EQ(*rt::BufferVariable(&file), 'k');
    rt::Get(&file);
    Type(master, "\x04");
    EXPECT_TRUE(rt::Eoln(&file));
    rt::Get(&file);
    EXPECT_TRUE(rt::Eof(&file));
    EXPECT_EQ(test::LastTrapped().count, 0);
  });
}

TEST(StandardInput, FromAPipeIsRedirected) {
  input_test::ChunkedPipe pipe({"x"});
  test::OnProgramStack([] {
    rt::HeapInit();
    rt::FileRecord file{};
    rt::OpenStandardFile(false, &file);
    EXPECT_EQ(file.flags, rt::kFlagStandard);
    EXPECT_TRUE(rt::StandardFilesRedirected());
  });
}

// The probe under a terminal: what is typed is echoed by the terminal; the
// probe's tokens follow once a line (or a Ctrl-D) hands it over.
TEST(ReadProbe, ReadsWhatIsTypedOnATerminal) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string keys;
    std::string screen;
  } cases[] = {
      {"line", {"read"}, "ab\r\x04", "ab\n97\r\n98\r\neol\r\neof\r\n"},
      {"line without Return", {"read"}, "ab\x04\x04", "ab97\r\n98\r\neol\r\neof\r\n"},
      {"pieces", {"read", "2"}, "abc\r\x04", "abc\n[ab]\r\n[c]\r\neol\r\neof\r\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {test::BinPath("rtprobe")};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    test::TerminalResult r = test::RunInTerminal(argv, "", c.keys);
    EXPECT_EQ(r.exitCode, 0) << c.name;
    EXPECT_EQ(r.screen, c.screen) << c.name;
  }
}

}  // namespace
