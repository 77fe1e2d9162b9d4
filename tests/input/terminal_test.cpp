// The standard input on a terminal, a pipe or a file: its device flag, the
// redirection flag, and reading what is typed, a line at a time, up to
// Ctrl-D.  The keyboard: the reads that do not wait, and the scan codes of
// the terminal's key sequences.

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <string>

#include "input/buffer_variable.h"
#include "input/eof_eoln.h"
#include "files/file_lifecycle.h"
#include "input/get_put.h"
#include "input_support.h"
#include "memory/heap.h"
#include "platform/failure_seam.h"
#include "platform/keyboard_services.h"
#include "support/continuing_raises.h"
#include "support/probe.h"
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
    test::TerminalResult r = test::RunInTerminal(test::ProbeCommand(c.arguments), "", c.keys);
    EXPECT_EQ(r.exitCode, 0) << c.name;
    EXPECT_EQ(r.screen, c.screen) << c.name;
  }
}

// With nothing typed, a key read that does not wait and a peek return at
// once with no key, and leave the terminal as they found it.
TEST(Keyboard, ReadsThatDoNotWaitReturnAtOnceWithNothingTyped) {
  for (const char* mode : {"peek", "nowait"}) {
    test::TerminalResult r = test::RunInTerminal({test::BinPath("ask"), mode}, "", "", 10);
    EXPECT_EQ(r.exitCode, 0) << mode;
    EXPECT_EQ(r.screen, "none\r\n") << mode;
    EXPECT_TRUE(r.settingsRestored) << mode;
  }
}

// The bytes of a scripted terminal, all there at once.
struct ScriptedBytes {
  std::string bytes;
  size_t at = 0;
  static int Deliver(void* context, int) {
    auto* s = static_cast<ScriptedBytes*>(context);
    if (s->at == s->bytes.size()) return rt::kScriptedEnd;
    return static_cast<unsigned char>(s->bytes[s->at++]);
  }
};

// Each sequence is one extended key: the character 0 with the key's scan
// code, then the scan code as the next key; nothing of it is left over.
TEST(Keyboard, EachKeySequenceGivesItsScanCode) {
  struct Case {
    const char* key;
    std::string bytes;
    uint8_t scan;
  } cases[] = {
      {"up", "\x1b[A", 0x48},
      {"down", "\x1b[B", 0x50},
      {"right", "\x1b[C", 0x4D},
      {"left", "\x1b[D", 0x4B},
      {"up in application mode", "\x1bOA", 0x48},
      {"Ctrl-up", "\x1b[1;5A", 0x48},
      {"home", "\x1b[H", 0x47},
      {"end", "\x1b[F", 0x4F},
      {"F1", "\x1bOP", 0x3B},
      {"F2", "\x1bOQ", 0x3C},
      {"F3", "\x1bOR", 0x3D},
      {"F4", "\x1bOS", 0x3E},
      {"insert", "\x1b[2~", 0x52},
      {"delete", "\x1b[3~", 0x53},
      {"page up", "\x1b[5~", 0x49},
      {"page down", "\x1b[6~", 0x51},
      {"F5", "\x1b[15~", 0x3F},
      {"insert with leading zeros", "\x1b[002~", 0x52},
      {"number 29, no key", "\x1b[29~", 0x01},
      {"number 99, no key", "\x1b[99~", 0x01},
      {"no number", "\x1b[~", 0x01},
      {"number 1000, beyond every key", "\x1b[1000~", 0x01},
      {"final byte of no key", "\x1b[Z", 0x01},
      {"Ctrl-Space, the byte 0", std::string(1, '\0'), 0x03},
  };
  for (const Case& c : cases) {
    ScriptedBytes script{c.bytes};
    rt::ScriptTerminal(ScriptedBytes::Deliver, &script);
    rt::KeyInfo first{}, peeked{}, second{}, after{};
    ASSERT_EQ(rt::KbdCharIn(&first, rt::IO_WAIT, 0), rt::NO_ERROR) << c.key;
    EXPECT_EQ(rt::KbdPeek(&peeked, 0), rt::NO_ERROR) << c.key;
    ASSERT_EQ(rt::KbdCharIn(&second, rt::IO_WAIT, 0), rt::NO_ERROR) << c.key;
    EXPECT_NE(rt::KbdCharIn(&after, rt::IO_WAIT, 0), rt::NO_ERROR) << c.key << ": a key left over";
    rt::ScriptTerminal(nullptr, nullptr);
    EXPECT_EQ(first.character, 0) << c.key;
    EXPECT_EQ(first.scan, c.scan) << c.key;
    EXPECT_EQ(peeked.character, c.scan) << c.key;
    EXPECT_EQ(second.character, c.scan) << c.key;
    EXPECT_EQ(second.scan, c.scan) << c.key;
    EXPECT_EQ(first.status, rt::kKeyFinal) << c.key;
    EXPECT_EQ(second.status, rt::kKeyFinal) << c.key;
  }
}

}  // namespace
