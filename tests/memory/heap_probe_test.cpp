// `rtprobe heap` seen from outside: the heap that start-up created answers
// scripts on standard input.

#include <gtest/gtest.h>

#include <string>

#include "support/probe.h"

namespace {

// Feeds command scripts to the heap probe and compares its whole output, byte for byte, with the
// expected replies. Lines builds those replies, ending each with CR LF although the scripts
// themselves mostly use a bare LF. RunScript passes a script to the probe, the table of cases
// supplies scripts with their replies, and a separate test generates a script too long to write
// out.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

std::string RunScript(const std::string& script) { return test::ProbeOutput({"heap"}, script); }

// One script and its complete expected output; what only labels a failure.
struct ScriptCase {
  const char* what;
  const char* script;
  std::string expected;
};

class HeapProbe : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(HeapProbe, Answers) {
  EXPECT_EQ(RunScript(GetParam().script), GetParam().expected) << GetParam().what;
}

// Each row assumes a fresh heap, whose first block lies at 0:20, that is arena 0 and hexadecimal
// offset 0x20; freebytes answers in decimal. In the first row sizes 0, 1 and 8 take 8 bytes each,
// so 9 lands at 0x38; it takes 12, which puts -5 at 0x44, and that takes 8, which puts 16 at 0x4c.
const ScriptCase kScripts[] = {
    {"sizes 0, 1, 8, 9 and a negative one", "alloc 0\nalloc 1\nalloc 8\nalloc 9\nalloc -5\nalloc 16\n",
     Lines({"0:20", "0:28", "0:30", "0:38", "0:44", "0:4c"})},
    {"the largest size and one more", "alloc 0xFFFFE1\nallocx 16777185\nalloc 16777184\nalloc 8\n",
     Lines({"exception 63 0 0", "exception 63 0 0", "0:20", "1:20"})},
    {"two 16-byte blocks", "alloc 16\nalloc 16\nfreebytes\n", Lines({"0:20", "0:30", "0"})},
    {"neighbours merge",
     "alloc 16\nalloc 16\nalloc 16\nalloc 8\nfree 0:20 16\nfree 0:40 16\nfree 0:30 16\n"
     "freebytes\nalloc 48\n",
     Lines({"0:20", "0:30", "0:40", "0:50", "ok", "ok", "ok", "48", "0:20"})},
    {"a 12-byte node is not split for 8", "alloc 12\nalloc 8\nfree 0:20 12\nalloc 8\nfreebytes\n",
     Lines({"0:20", "0:2c", "ok", "0:34", "12"})},
    {"a 16-byte node gives its upper 8", "alloc 16\nalloc 8\nfree 0:20 16\nalloc 8\nfreebytes\n",
     Lines({"0:20", "0:30", "ok", "0:28", "8"})},
    {"released twice", "alloc 16\nalloc 8\nfree 0:20 16\nfree 0:20 16\nfreebytes\n",
     Lines({"0:20", "0:30", "ok", "exception 17 0 0", "16"})},
    {"overlapping a free block",
     "alloc 16\nalloc 16\nalloc 8\nfree 0:30 16\nfreex 0:28 16\nfree 0:34 8\nfreebytes\n",
     Lines({"0:20", "0:30", "0:40", "ok", "exception 17 0 0", "exception 17 0 0", "16"})},
    {"beyond top and in no arena",
     "alloc 16\nfree 0:20 32\nfree 0:30 8\nfree 0:10 8\nfree 0:0 8\nfreebytes\n",
     Lines({"0:20", "exception 17 0 0", "exception 17 0 0", "exception 17 0 0", "exception 17 0 0", "0"})},
    {"release sizes too large", "alloc 16\nfree 0:20 16777185\nfreex 0:20 4294967295\nfree 0:20 16\n",
     Lines({"0:20", "exception 17 0 0", "exception 17 0 0", "ok"})},
    {"pointer checks",
     "alloc 16\nalloc 16\ncheck 0:20\nlive 0:2f\nfree 0:20 16\ncheck 0:20\nlive 0:24\n"
     "live 0:30\ncheck 0:40\ncheck 0:1f\n",
     Lines({"0:20", "0:30", "ok", "ok", "ok", "ok", "exception 17 0 1", "ok", "exception 17 0 1",
            "exception 17 0 1"})},
    {"a second arena", "alloc 16000000\nalloc 2000000\nalloc 16\nfree 1:20 2000000\nfreebytes\n",
     Lines({"0:20", "1:20", "0:f42420", "ok", "2000000"})},
    {"cleared and direct forms", "allocz 40\nallocx 24\nfreex 0:20 40\nallocx 40\n",
     Lines({"0:20", "0:48", "ok", "0:20"})},
    {"lines it does not understand",
     "bogus\nalloc\nalloc 1 2\nalloc x\nfree 5:20 8\nfree 0-20 8\nallocx -4\nfree 0:zz 8\nfreebytes\n",
     Lines({"error: unknown command bogus", "error: usage: alloc SIZE", "error: usage: alloc SIZE",
            "error: bad size x", "error: no arena 5", "error: bad block 0-20", "error: bad size -4",
            "error: bad block 0:zz", "0"})},
    {"line ends, blanks and a last line without its end", "\r\n  alloc   8 \r\n\n\tfreebytes",
     Lines({"0:20", "0"})},
};

// Every row becomes a test of its own, so a new row needs no further registration.
INSTANTIATE_TEST_SUITE_P(Scripts, HeapProbe, ::testing::ValuesIn(kScripts));

TEST(HeapProbeInput, ReadsScriptsLongerThanOneRead) {
  std::string script, expected;
  for (int i = 0; i < 3000; ++i) {
    script += "alloc 8\n";
    char place[32];
    // Blocks of 8 bytes follow each other without gaps, so the last of the 3000 is expected at
    // 0x20 + 8 * 2999, printed as 0:5dd8.
    std::snprintf(place, sizeof place, "0:%x\r\n", 0x20 + 8 * i);
    expected += place;
  }
  // The overlong line must give exactly one error, and the freebytes after it must still be read
  // as a command of its own. Its answer is 0 because nothing was released.
  script += std::string(300, 'x') + "\nfreebytes\n";
  expected += "error: line too long\r\n0\r\n";
  EXPECT_EQ(RunScript(script), expected);
}

}  // namespace
